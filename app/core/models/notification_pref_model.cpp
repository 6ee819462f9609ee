/*
 * Validates each of the eleven notification keys as an integer, then returns an empty model, since
 * none of the values is kept.
 */
#include "core/models/notification_pref_model.h"

NotificationsPreferencesModel NotificationsPreferencesModel::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    for (const char *key : {"check", "new_love", "deleted_love", "messages", "invitation_event", "current_event",
                            "nearby_events", "update_events", "expiring_events", "closed_events", "update_user"})
        r.validate(key, JsonKind::Integer, true);
    return NotificationsPreferencesModel();
}
