/*
 * Wraps the back end's event endpoints over the shared HTTP client and turns each answer into an
 * optional, a true/false outcome, a result enum or a thrown EventException. Each coroutine copies
 * the client pointer into its own frame before awaiting, so the request keeps the client alive
 * even if this service goes away. Small helpers fold failures into results: postForOutcome maps a
 * post to true, false or none, and errorCodeOf reads the status and the back end's error code to
 * pick a GetEventErrorCode. memberQuery builds the member listing's query on its own, so it can be
 * used without a request.
 */
#include "core/services/events/events_service.h"

#include "core/enums/gender_type.h"
#include "core/utils/console.h"

#include <stdexcept>

namespace {

// Joins the numbers with commas: {1, 3} gives "1,3", and an empty list gives an empty string.
QString joined(const QList<int> &values)
{
    QStringList texts;
    for (int value : values)
        texts << QString::number(value);
    return texts.join(u',');
}

// true on 200, false on another 2xx, none on any failure.
QCoro::Task<std::optional<bool>> postForOutcome(std::shared_ptr<HttpService> http, QString path, HttpBody body,
                                                QueryParameters query)
{
    // Every thrown failure, HTTP or not, becomes none, while a 204 answer gives false.
    try {
        const HttpResponse response = co_await http->post(std::move(path), std::move(body), std::move(query));
        co_return response.statusCode == 200;
    } catch (...) {
        co_return std::nullopt;
    }
}

GetEventErrorCode errorCodeOf(const HttpFailure &failure)
{
    const std::optional<HttpResponse> &response = failure.response();
    // A failure that carries no response, such as a lost connection, counts as status 0 and so
    // ends up generic.
    const int status = response ? response->statusCode : 0;
    if (status == 404)
        return GetEventErrorCode::ERROR_EVENT_CLOSED;
    // Only a 403 is looked into for the back end's error code; any other status, 500 for example,
    // is generic.
    if (status != 403)
        return GetEventErrorCode::ERROR_GENERIC;
    const std::optional<QString> code = failure.errorCode();
    if (code == u"BANNED_FROM_EVENT")
        return GetEventErrorCode::ERROR_USER_BANNED_FROM_EVENT;
    if (code == u"EVENT_SUSPENDED_BY_STAFF") {
        // errorCode() found an "error" object, so the body is an object holding one.
        const Json &error = response->data["error"];
        // The admin variant needs the key to be present and exactly true; a missing key or false
        // gives the plain suspended code.
        const auto admin = error.find("is_current_user_admin");
        return admin != error.end() && *admin == true ? GetEventErrorCode::ERROR_EVENT_SUSPENDED_BY_STAFF_ADMIN
                                                      : GetEventErrorCode::ERROR_EVENT_SUSPENDED_BY_STAFF;
    }
    return GetEventErrorCode::ERROR_GENERIC;
}

// The failure's text and where it happened, on the console like the network service's lines.
void printFailure(const std::exception &failure, qint64 eventId)
{
    printToConsole(QString::fromUtf8(failure.what()));
    printToConsole(QStringLiteral("    at EventService.getSingleEvent (GET /v1/events/%1)").arg(eventId));
}

} // namespace

QString toString(GetEventErrorCode code)
{
    switch (code) {
    case GetEventErrorCode::ERROR_GENERIC:
        return QStringLiteral("ERROR_GENERIC");
    case GetEventErrorCode::ERROR_EVENT_CLOSED:
        return QStringLiteral("ERROR_EVENT_CLOSED");
    case GetEventErrorCode::ERROR_USER_BANNED_FROM_EVENT:
        return QStringLiteral("ERROR_USER_BANNED_FROM_EVENT");
    case GetEventErrorCode::ERROR_EVENT_SUSPENDED_BY_STAFF:
        return QStringLiteral("ERROR_EVENT_SUSPENDED_BY_STAFF");
    case GetEventErrorCode::ERROR_EVENT_SUSPENDED_BY_STAFF_ADMIN:
        return QStringLiteral("ERROR_EVENT_SUSPENDED_BY_STAFF_ADMIN");
    }
    // Reached only for a value outside the enumerators, which gives an empty text.
    return {};
}

// For example, ERROR_EVENT_CLOSED gives the text "EventException: ERROR_EVENT_CLOSED".
EventException::EventException(GetEventErrorCode code)
    : errorCode(code), m_what(("EventException: " + toString(code)).toStdString())
{
}

EventService::EventService(std::shared_ptr<HttpService> http) : http(std::move(http)) {}

QCoro::Task<std::optional<PaginatedResponseEvents>> EventService::getEventsAdmin(QList<int> statuses, int pageIndex)
{
    const std::shared_ptr<HttpService> client = http;
    // Built outside the awaited call: g++ 12 miscompiles braced lists inside co_await.
    QueryParameters query{{"page", pageIndex + 1}, {"status", joined(statuses)}};
    try {
        const HttpResponse response = co_await client->get(QStringLiteral("/v1/events/admin"), true, std::move(query));
        if (response.statusCode != 200)
            co_return std::nullopt;
        co_return PaginatedResponseEvents::fromJson(response.data);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<Event>> EventService::getSingleEvent(qint64 eventId)
{
    const std::shared_ptr<HttpService> client = http;
    // Set only by the HttpFailure handler. The other handlers rethrow and the try block returns,
    // so the final throw sees it filled.
    std::optional<GetEventErrorCode> failed;
    try {
        const HttpResponse response = co_await client->get(QStringLiteral("/v1/events/%1").arg(eventId), true);
        if (response.statusCode != 200)
            co_return std::nullopt;
        co_return Event::fromJson(response.data);
    } catch (const HttpFailure &failure) {
        printFailure(failure, eventId);
        failed = errorCodeOf(failure);
    } catch (const std::exception &failure) {
        printFailure(failure, eventId);
        throw;
    } catch (...) {
        // An exception that is not a std::exception gets a placeholder text for the console line
        // and then goes on unchanged.
        printFailure(std::runtime_error("unknown failure"), eventId);
        throw;
    }
    throw EventException(*failed);
}

QCoro::Task<playEventResult> EventService::playEvent(qint64 eventId, QString deviceUuid)
{
    const std::shared_ptr<HttpService> client = http;
    Json body{{"event_id", eventId}, {"device_uuid", deviceUuid.toStdString()}};
    try {
        const HttpResponse response = co_await client->post(QStringLiteral("/v1/events/admin/play"), std::move(body));
        // A 2xx answer other than 200 is FAILED. Only an HttpFailure whose code is
        // EVENT_ALREADY_ONLINE gives EVENT_ALREADY_ONLINE; any other exception leaves the
        // coroutine.
        co_return response.statusCode == 200 ? playEventResult::SUCCESS : playEventResult::FAILED;
    } catch (const HttpFailure &failure) {
        co_return failure.errorCode() == u"EVENT_ALREADY_ONLINE" ? playEventResult::EVENT_ALREADY_ONLINE
                                                                 : playEventResult::FAILED;
    }
}

QCoro::Task<std::optional<bool>> EventService::pauseEvent(qint64 eventId)
{
    // Not a coroutine itself: postForOutcome gets its own copy of the client, so this service is
    // not needed once the call returns.
    return postForOutcome(http, QStringLiteral("/v1/events/admin/pause"), Json{{"event_id", eventId}}, {});
}

QueryParameters EventService::memberQuery(qint64 eventId, const QList<int> &chips, const QStringList &genders,
                                          const QString &sortBy, int pageIndex, const std::optional<QString> &search)
{
    QueryParameters query{{"event_id", eventId}, {"page", pageIndex + 1}, {"sort_by", sortBy}};
    // Each flag adds a key with an empty value, and only when it is exactly 1; a list too short to
    // hold it skips the key.
    if (chips.size() > 0 && chips[0] == 1)
        query.emplace_back("members", QString());
    if (chips.size() > 1 && chips[1] == 1)
        query.emplace_back("suspended", QString());
    if (search && !search->isEmpty())
        query.emplace_back("search", *search);
    // Each gender name becomes its numeric code through GenderType, in the order the names are
    // given.
    QList<int> codes;
    for (const QString &gender : genders)
        codes << GenderType::getGenderCode(gender);
    query.emplace_back("genders", joined(codes));
    return query;
}

QCoro::Task<std::optional<PaginatedResponseEventMember>> EventService::getEventMembers(
    qint64 eventId, QList<int> chips, QStringList genders, QString sortBy, int pageIndex, std::optional<QString> search)
{
    const std::shared_ptr<HttpService> client = http;
    QueryParameters query = memberQuery(eventId, chips, genders, sortBy, pageIndex, search);
    try {
        // The filters travel in the query; the body is empty.
        const HttpResponse response =
            co_await client->post(QStringLiteral("/v1/events/admin/getUsersEvent"), {}, std::move(query));
        if (response.statusCode != 200)
            co_return std::nullopt;
        co_return PaginatedResponseEventMember::fromJson(response.data);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<bool>> EventService::banUser(qint64 eventId, qint64 userId)
{
    // Ban and revoke send their ids in the query with an empty body.
    return postForOutcome(http, QStringLiteral("/v1/events/admin/ban"), {}, {{"event_id", eventId}, {"user_id", userId}});
}

QCoro::Task<std::optional<bool>> EventService::revokeBanUser(qint64 eventId, qint64 userId)
{
    return postForOutcome(http, QStringLiteral("/v1/events/admin/revokeBan"), {},
                          {{"event_id", eventId}, {"user_id", userId}});
}
