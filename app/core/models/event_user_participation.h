#pragma once

#include "core/models/json_kinds.h"

// The caller's participation record inside the one-event answer. Only validated: it keeps nothing.
class EventUserParticipation {
public:
    static EventUserParticipation fromJson(const Json &object, const QString &path = {});

private:
    EventUserParticipation() = default;
};
