#pragma once

#include "core/models/json_kinds.h"

// The profile's "notification_preferences". Only validated: it keeps nothing.
class NotificationsPreferencesModel {
public:
    static NotificationsPreferencesModel fromJson(const Json &object, const QString &path = {});

private:
    NotificationsPreferencesModel() = default;
};
