/*
 * Validates the kinds of one profile email entry's fields, with "verified_at" the only date
 * checked without the third argument, then returns an empty model, keeping nothing.
 */
#include "core/models/user_email_model.h"

CustomEmail CustomEmail::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    r.validate("id", JsonKind::Integer, true);
    r.validate("email", JsonKind::Text, true);
    // "is_primary" is read; any value is accepted.
    r.validate("verified_at", JsonKind::DateText);
    r.validate("created_at", JsonKind::DateText, true);
    r.validate("updated_at", JsonKind::DateText, true);
    r.validate("user_id", JsonKind::Integer, true);
    return CustomEmail();
}
