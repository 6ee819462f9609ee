#pragma once

#include "core/models/meta_model.h"
#include "features/event/models/member_model.h"

#include <QList>

// One page of an event's member list: the whole body {"data": [...], "meta": {...}}.
class PaginatedResponseEventMember {
public:
    static PaginatedResponseEventMember fromJson(const Json &object, const QString &path = {});

    const QList<EventMember> &data() const { return m_data; }
    const Meta &meta() const { return m_meta; }

private:
    PaginatedResponseEventMember(QList<EventMember> data, Meta meta) : m_data(std::move(data)), m_meta(meta) {}

    QList<EventMember> m_data;
    Meta m_meta;
};
