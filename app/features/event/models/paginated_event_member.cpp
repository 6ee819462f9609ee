/*
 * Parses one member page, turning the "data" list into members and "meta" into the page
 * information.
 */
#include "features/event/models/paginated_event_member.h"

PaginatedResponseEventMember PaginatedResponseEventMember::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    QList<EventMember> data = r.parseList<EventMember>("data");
    return PaginatedResponseEventMember(std::move(data), r.parseObject<Meta>("meta"));
}
