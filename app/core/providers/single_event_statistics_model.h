#pragma once

#include "core/models/json_kinds.h"

#include <optional>

// The statistics of one event, from the object at "data" of the statistics answer.
class SingleEventStatisticsModel {
public:
    static SingleEventStatisticsModel fromJson(const Json &object, const QString &path = {});

    std::optional<qint64> likesCount() const { return m_likesCount; }
    qint64 participantsOnlineCount() const { return m_participantsOnlineCount; }
    qint64 appliedChecksCount() const { return m_appliedChecksCount; }
    qint64 subscribersCount() const { return m_subscribersCount; }

private:
    SingleEventStatisticsModel() = default;

    std::optional<qint64> m_likesCount;
    qint64 m_participantsOnlineCount = 0;
    qint64 m_appliedChecksCount = 0;
    qint64 m_subscribersCount = 0;
};
