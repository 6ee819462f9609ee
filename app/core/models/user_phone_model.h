#pragma once

#include "core/models/json_kinds.h"

// An entry of the profile's "phones" list. Only validated: it keeps nothing.
class CustomPhone {
public:
    static CustomPhone fromJson(const Json &object, const QString &path = {});

private:
    CustomPhone() = default;
};
