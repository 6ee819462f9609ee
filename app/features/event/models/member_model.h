/*
 * Holds one member of an event as parsed from JSON, exposed through read-only accessors over
 * private fields. The default constructor is private, so outside code gets members only through
 * fromJson. Until they are filled, the id defaults to 0 and the suspension flag to false.
 */
#pragma once

#include "core/models/custom_media_model.h"
#include "core/models/json_kinds.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One member of an event's member list.
class EventMember {
public:
    static EventMember fromJson(const Json &object, const QString &path = {});

    qint64 id() const { return m_id; }
    const QString &name() const { return m_name; }
    const QString &surname() const { return m_surname; }
    const std::optional<CustomMedia> &profilePicture() const { return m_profilePicture; }
    const QDateTime &createdAt() const { return m_createdAt; }
    bool isSuspended() const { return m_isSuspended; }

private:
    EventMember() = default;

    qint64 m_id = 0;
    QString m_name;
    QString m_surname;
    std::optional<CustomMedia> m_profilePicture;
    QDateTime m_createdAt;
    bool m_isSuspended = false;
};
