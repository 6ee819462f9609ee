#include "core/models/paginated_events_model.h"

PaginatedResponseEvents PaginatedResponseEvents::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    const Json &rows = r.list("data");
    QList<EventModel> data;
    data.reserve(qsizetype(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        data.append(EventModel::fromJson(rows[i], r.pathOf("data", i)));
    const JsonObjectReader meta = r.object("meta");
    return PaginatedResponseEvents(std::move(data), Meta::fromJson(meta.json(), meta.path()));
}
