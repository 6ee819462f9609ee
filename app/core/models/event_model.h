#pragma once

#include "core/models/custom_media_model.h"
#include "core/models/json_kinds.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One row of the list of administered events.
//
// Event status codes: 0, 4 and 5 are the statuses the list asks for; 4 is online; 3 disables
// start/pause on the event screen; 7 is suspended by staff.
class EventModel {
public:
    static EventModel fromJson(const Json &object, const QString &path = {});

    qint64 id() const { return m_id; }
    const QString &name() const { return m_name; }
    qint64 status() const { return m_status; }
    const QString &address() const { return m_address; }
    const QDateTime &startDate() const { return m_startDate; }
    const QDateTime &endDate() const { return m_endDate; }
    qint64 likes() const { return m_likes; }
    qint64 subscribersCount() const { return m_subscribersCount; }
    std::optional<qint64> iconId() const { return m_iconId; }
    bool isAdmin() const { return m_isAdmin; }
    const QList<CustomMedia> &banners() const { return m_banners; }
    const std::optional<CustomMedia> &customIcon() const { return m_customIcon; }
    std::optional<qint64> userStatus() const { return m_userStatus; }
    qint64 checksCount() const { return m_checksCount; }

private:
    EventModel() = default;

    qint64 m_id = 0;
    QString m_name;
    qint64 m_status = 0;
    QString m_address;
    QDateTime m_startDate;
    QDateTime m_endDate;
    qint64 m_likes = 0;
    qint64 m_subscribersCount = 0;
    std::optional<qint64> m_iconId;
    bool m_isAdmin = false;
    QList<CustomMedia> m_banners;
    std::optional<CustomMedia> m_customIcon;
    std::optional<qint64> m_userStatus;
    qint64 m_checksCount = 0;
};
