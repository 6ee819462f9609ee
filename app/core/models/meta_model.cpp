/*
 * Checks the kinds of a pagination object's members and keeps only the page size and the total,
 * which must be integers; from and to may be absent.
 */
#include "core/models/meta_model.h"

Meta Meta::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    r.validate("current_page", JsonKind::Integer, true);
    r.validate("from", JsonKind::Integer);
    r.validate("last_page", JsonKind::Integer, true);
    r.validate("path", JsonKind::Text, true);
    const qint64 perPage = r.integer("per_page");
    r.validate("to", JsonKind::Integer);
    const qint64 total = r.integer("total");
    return Meta(perPage, total);
}
