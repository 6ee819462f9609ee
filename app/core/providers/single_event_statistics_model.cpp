/*
 * Reads the statistics of an event, keeping the likes, online participants, applied checks and
 * subscribers counts and only validating the other fields by kind. Likes go through
 * optionalInteger, so that count alone may stay none.
 */
#include "core/providers/single_event_statistics_model.h"

SingleEventStatisticsModel SingleEventStatisticsModel::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    SingleEventStatisticsModel statistics;
    r.validate("event_score", JsonKind::Text);
    statistics.m_likesCount = r.optionalInteger("likes_count");
    r.validate("checks_count", JsonKind::Integer);
    r.validate("participants_count", JsonKind::Integer, true);
    statistics.m_participantsOnlineCount = r.integer("participants_online_count");
    r.validate("participants_met_count", JsonKind::Integer, true);
    statistics.m_appliedChecksCount = r.integer("applied_checks_count");
    r.validate("received_checks_count", JsonKind::Integer, true);
    statistics.m_subscribersCount = r.integer("subscribers_count");
    return statistics;
}
