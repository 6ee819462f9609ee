/*
 * Builds one page of events from the "data" list and the "meta" object of a list answer.
 */
#include "core/models/paginated_events_model.h"

PaginatedResponseEvents PaginatedResponseEvents::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    QList<EventModel> data = r.parseList<EventModel>("data");
    return PaginatedResponseEvents(std::move(data), r.parseObject<Meta>("meta"));
}
