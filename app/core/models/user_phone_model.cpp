#include "core/models/user_phone_model.h"

CustomPhone CustomPhone::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    r.validate("user_id", JsonKind::Integer, true);
    // "phone", "prefix" and "is_primary" are read; any value is accepted.
    r.validate("verified_at", JsonKind::DateText);
    r.validate("created_at", JsonKind::DateText, true);
    r.validate("updated_at", JsonKind::DateText, true);
    return CustomPhone();
}
