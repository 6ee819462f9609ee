/*
 * Keeps the per-page count and the total of a list answer's "meta" object; only fromJson builds
 * one, since the constructor is private.
 */
#pragma once

#include "core/models/json_kinds.h"

// The paging record of list answers ("meta").
class Meta {
public:
    static Meta fromJson(const Json &object, const QString &path = {});

    qint64 perPage() const { return m_perPage; }
    qint64 total() const { return m_total; }

private:
    Meta(qint64 perPage, qint64 total) : m_perPage(perPage), m_total(total) {}

    qint64 m_perPage;
    qint64 m_total;
};
