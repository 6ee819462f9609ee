#pragma once

#include "core/models/custom_media_model.h"
#include "core/models/json_kinds.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The detail of one event, from the whole body of the one-event answer
// {"data": {"event": {"data": [event]}, "participation": ..., "like": ...}}.
class Event {
public:
    static Event fromJson(const Json &body, const QString &path = {});

    qint64 id() const { return m_id; }
    const QString &name() const { return m_name; }
    const std::optional<QString> &description() const { return m_description; }
    qint64 status() const { return m_status; }
    const QString &address() const { return m_address; }
    const QDateTime &startDate() const { return m_startDate; }
    const QDateTime &endDate() const { return m_endDate; }
    // Daily start and end: only the time of day carries meaning (the date is 1 May 2023).
    const std::optional<QDateTime> &startTime() const { return m_startTime; }
    const std::optional<QDateTime> &endTime() const { return m_endTime; }
    std::optional<qint64> iconId() const { return m_iconId; }
    bool isReserved() const { return m_isReserved; }
    bool isOnline() const { return m_isOnline; }
    const QList<CustomMedia> &banners() const { return m_banners; }
    const std::optional<CustomMedia> &customIcon() const { return m_customIcon; }
    // The installation that last put the event online (its installation identifier), when the
    // back end says.
    const std::optional<QString> &lastAdminDeviceUuid() const { return m_lastAdminDeviceUuid; }

private:
    Event() = default;

    qint64 m_id = 0;
    QString m_name;
    std::optional<QString> m_description;
    qint64 m_status = 0;
    QString m_address;
    QDateTime m_startDate;
    QDateTime m_endDate;
    std::optional<QDateTime> m_startTime;
    std::optional<QDateTime> m_endTime;
    std::optional<qint64> m_iconId;
    bool m_isReserved = false;
    bool m_isOnline = false;
    QList<CustomMedia> m_banners;
    std::optional<CustomMedia> m_customIcon;
    std::optional<QString> m_lastAdminDeviceUuid;
};
