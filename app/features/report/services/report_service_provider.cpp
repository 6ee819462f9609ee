/*
 * Sends the report forms: each public method lays out its fields and hands them to sendForm.
 * sendForm first awaits the app version from the package information, inserts it as app_version,
 * then posts the multipart form. Any exception on the way, including missing or unreadable package
 * information, ends in no value rather than propagating.
 */
#include "features/report/services/report_service_provider.h"

namespace {

QCoro::Task<QString> appVersion(std::shared_ptr<tk::PackageInfo> packageInfo)
{
    if (!packageInfo)
        throw std::runtime_error("no package information");
    const tk::PlatformResult<tk::PackageInfoData> info = co_await packageInfo->fromPlatform();
    if (!info.ok())
        throw std::runtime_error("the package information could not be read");
    co_return QStringLiteral("desktop ") + info.value().version;
}

// Sends `fields` (after which "app_version" is placed at `versionAt`) as a multipart form.
QCoro::Task<std::optional<bool>> sendForm(std::shared_ptr<HttpService> http, std::shared_ptr<tk::PackageInfo> packageInfo,
                                          QString path, FormData form, std::size_t versionAt)
{
    try {
        const QString version = co_await appVersion(packageInfo);
        form.fields.insert(form.fields.begin() + std::ptrdiff_t(versionAt), {QStringLiteral("app_version"), version});
        const HttpResponse response = co_await http->post(path, HttpBody(std::move(form)));
        // Only status 200 gives true; any other status gives false.
        co_return response.statusCode == 200;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

ReportService::ReportService(std::shared_ptr<HttpService> http, std::shared_ptr<tk::PackageInfo> packageInfo)
    : http(std::move(http)), packageInfo(std::move(packageInfo))
{
}

QCoro::Task<std::optional<bool>> ReportService::createSupportRequest(QString object, QString text, QString email)
{
    FormData form{{{QStringLiteral("email"), email}, {QStringLiteral("object"), object}, {QStringLiteral("text"), text}}};
    // Index 3 comes after email, object and text, so app_version goes last.
    return sendForm(http, packageInfo, QStringLiteral("/v1/supportRequests/create"), std::move(form), 3);
}

QCoro::Task<std::optional<bool>> ReportService::createReport(qint64 userId, QString text)
{
    FormData form{{{QStringLiteral("object"), QStringLiteral("Riammissione Utente")},
                   {QStringLiteral("text"), text},
                   {QStringLiteral("to_user_id"), QString::number(userId)}}};
    // Index 2 puts app_version between text and to_user_id.
    return sendForm(http, packageInfo, QStringLiteral("/v1/reports/create"), std::move(form), 2);
}
