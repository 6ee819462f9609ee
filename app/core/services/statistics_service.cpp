/*
 * Fetches one event's statistics through the shared HTTP client, and turns every failure into an
 * empty result.
 */
#include "core/services/statistics_service.h"

StatisticsService::StatisticsService(std::shared_ptr<HttpService> http) : http(std::move(http)) {}

QCoro::Task<std::optional<SingleEventStatisticsModel>> StatisticsService::getSingleEventStatistics(qint64 eventId)
{
    // The local copy keeps the client alive across the await, even if the service's member is
    // replaced meanwhile.
    const std::shared_ptr<HttpService> client = http;
    QueryParameters query{{"event_id", eventId}};
    try {
        const HttpResponse response = co_await client->post(QStringLiteral("/v1/stats/event"), {}, std::move(query));
        if (response.statusCode != 200)
            co_return std::nullopt;
        const JsonObjectReader data = JsonObjectReader(response.data, {}).object("data");
        co_return SingleEventStatisticsModel::fromJson(data.json(), data.path());
    } catch (...) {
        co_return std::nullopt;
    }
}
