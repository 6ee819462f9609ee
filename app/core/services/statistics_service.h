#pragma once

#include "core/services/http/http_service_provider.h"

#include <tk/state.h>

#include "core/providers/single_event_statistics_model.h"
#include "core/services/http/http_service.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The statistics of one event. Stateless like EventService.
class StatisticsService {
public:
    explicit StatisticsService(std::shared_ptr<HttpService> http);

    // POST "/v1/stats/event" with "event_id" in the query; the record at "data" of a 200 answer,
    // none for anything else.
    QCoro::Task<std::optional<SingleEventStatisticsModel>> getSingleEventStatistics(qint64 eventId);

    std::shared_ptr<HttpService> http;
};

inline const auto statisticsServiceProvider = tk::Provider<std::shared_ptr<StatisticsService>>(
    [](tk::Ref &ref) { return std::make_shared<StatisticsService>(ref.watch(httpServiceProvider)); });
