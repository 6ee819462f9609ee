#pragma once

#include "core/models/event_model.h"
#include "core/models/meta_model.h"

#include <QList>

// One page of the administered-events list: the whole body {"data": [...], "meta": {...}}.
class PaginatedResponseEvents {
public:
    static PaginatedResponseEvents fromJson(const Json &object, const QString &path = {});

    const QList<EventModel> &data() const { return m_data; }
    const Meta &meta() const { return m_meta; }

private:
    PaginatedResponseEvents(QList<EventModel> data, Meta meta) : m_data(std::move(data)), m_meta(meta) {}

    QList<EventModel> m_data;
    Meta m_meta;
};
