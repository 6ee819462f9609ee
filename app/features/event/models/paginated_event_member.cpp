#include "features/event/models/paginated_event_member.h"

PaginatedResponseEventMember PaginatedResponseEventMember::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    const Json &rows = r.list("data");
    QList<EventMember> data;
    data.reserve(qsizetype(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        data.append(EventMember::fromJson(rows[i], r.pathOf("data", i)));
    const JsonObjectReader meta = r.object("meta");
    return PaginatedResponseEventMember(std::move(data), Meta::fromJson(meta.json(), meta.path()));
}
