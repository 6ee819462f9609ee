#pragma once

#include "core/models/json_kinds.h"

// An entry of the profile's "emails" list. Only validated: it keeps nothing.
class CustomEmail {
public:
    static CustomEmail fromJson(const Json &object, const QString &path = {});

private:
    CustomEmail() = default;
};
