#pragma once

#include "tk/export.h"

#include <stdexcept>

namespace tk {

// A failure caused by the state of the program rather than by bad input: a provider used after
// its build was disposed, a debounce cut short ("Cancelled"), a provider that depends on itself.
class TK_EXPORT StateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tk
