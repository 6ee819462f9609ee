#pragma once

#include "core/services/http/http_service_provider.h"

#include <tk/engine.h>
#include <tk/platform/package_info.h>
#include <tk/state.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <memory>
#include <optional>

// Support and readmission requests to the back end's staff, sent as multipart forms.
class ReportService {
public:
    ReportService(std::shared_ptr<HttpService> http, std::shared_ptr<tk::PackageInfo> packageInfo);

    // POST "/v1/supportRequests/create": "email", "object", "text", "app_version".
    // True on 200, false on another 2xx answer, none when anything fails.
    QCoro::Task<std::optional<bool>> createSupportRequest(QString object, QString text, QString email);
    // POST "/v1/reports/create": "object" (always "Riammissione Utente"), "text", "app_version",
    // "to_user_id". The same results.
    QCoro::Task<std::optional<bool>> createReport(qint64 userId, QString text);

    std::shared_ptr<HttpService> http;
    std::shared_ptr<tk::PackageInfo> packageInfo; // null without an engine: every send fails
};

// The application's package information, over the engine's channels.
inline const auto packageInfoProvider = tk::Provider<std::shared_ptr<tk::PackageInfo>>(
    [](tk::Ref &) -> std::shared_ptr<tk::PackageInfo> {
        tk::Engine *engine = tk::Engine::current();
        return engine ? std::make_shared<tk::PackageInfo>(engine->messenger()) : nullptr;
    });

inline const auto reportServiceProvider = tk::Provider<std::shared_ptr<ReportService>>::autoDispose([](tk::Ref &ref) {
    return std::make_shared<ReportService>(ref.read(httpServiceProvider), ref.read(packageInfoProvider));
});
