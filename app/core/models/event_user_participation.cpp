/*
 * Checks that a participation object holds integer ids and status and two date texts, throwing
 * JsonParseError otherwise, and returns an empty record.
 */
#include "core/models/event_user_participation.h"

EventUserParticipation EventUserParticipation::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    for (const char *key : {"id", "user_id", "event_id", "status"})
        r.validate(key, JsonKind::Integer, true);
    r.validate("created_at", JsonKind::DateText, true);
    r.validate("updated_at", JsonKind::DateText, true);
    return EventUserParticipation();
}
