/*
 * Gives the fixed message that a Cancelled exception reports.
 */
#include "tk/unless_cancelled.h"

namespace tk {

const char *Cancelled::what() const noexcept
{
    return "the wait was cancelled";
}

} // namespace tk
