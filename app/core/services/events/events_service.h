#pragma once

#include "core/services/http/http_service_provider.h"

#include <tk/state.h>

#include "core/models/event.h"
#include "core/models/paginated_events_model.h"
#include "core/services/http/http_service.h"
#include "features/event/models/paginated_event_member.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

// Why a single event cannot be shown; the event screen picks its message by value.
enum class GetEventErrorCode {
    ERROR_GENERIC,
    ERROR_EVENT_CLOSED,
    ERROR_USER_BANNED_FROM_EVENT,
    ERROR_EVENT_SUSPENDED_BY_STAFF,
    ERROR_EVENT_SUSPENDED_BY_STAFF_ADMIN,
};
QString toString(GetEventErrorCode code);

// Thrown by EventService::getSingleEvent only.
class EventException : public std::exception {
public:
    explicit EventException(GetEventErrorCode errorCode);
    const char *what() const noexcept override { return m_what.c_str(); }

    GetEventErrorCode errorCode;

private:
    std::string m_what;
};

// The outcome of putting an event online.
enum class playEventResult { SUCCESS, FAILED, EVENT_ALREADY_ONLINE };

// The back end's events: the administered list, one event, start and pause, members, bans.
// Stateless: calls may overlap, and an operation in flight never touches the service again, so
// the service may go away while it waits. Success is the status 200 alone; other 2xx answers
// are failures of the operation.
class EventService {
public:
    explicit EventService(std::shared_ptr<HttpService> http);

    // GET "/v1/events/admin" ("page" = pageIndex + 1, "status" = the statuses joined by ",").
    // None on any failure.
    QCoro::Task<std::optional<PaginatedResponseEvents>> getEventsAdmin(QList<int> statuses, int pageIndex);
    // GET "/v1/events/<id>". None for another 2xx answer. An HTTP failure becomes an
    // EventException (404 closed, 403 banned or suspended by staff, else generic); any other
    // failure, such as an answer the parser refuses, is passed on unchanged. A failure prints its
    // text and where it happened to the console.
    QCoro::Task<std::optional<Event>> getSingleEvent(qint64 eventId);
    // POST "/v1/events/admin/play". A failure that is not an HTTP failure is passed on.
    QCoro::Task<playEventResult> playEvent(qint64 eventId, QString deviceUuid);
    // POST "/v1/events/admin/pause": true on 200, false on another 2xx, none on failure.
    QCoro::Task<std::optional<bool>> pauseEvent(qint64 eventId);
    // POST "/v1/events/admin/getUsersEvent" with the member query. None on any failure.
    QCoro::Task<std::optional<PaginatedResponseEventMember>> getEventMembers(qint64 eventId, QList<int> chips,
                                                                             QStringList genders, QString sortBy,
                                                                             int pageIndex, std::optional<QString> search);
    // POST "/v1/events/admin/ban" and "/v1/events/admin/revokeBan" with "event_id" and "user_id"
    // in the query: true on 200, false on another 2xx, none on failure.
    QCoro::Task<std::optional<bool>> banUser(qint64 eventId, qint64 userId);
    QCoro::Task<std::optional<bool>> revokeBanUser(qint64 eventId, qint64 userId);

    // The member query, in the order of its keys: "event_id", "page", "sort_by", "members" (only
    // when chips[0] is 1), "suspended" (only when chips[1] is 1), "search" (only when not empty),
    // "genders" (the codes joined by ",", also when empty).
    static QueryParameters memberQuery(qint64 eventId, const QList<int> &chips, const QStringList &genders,
                                       const QString &sortBy, int pageIndex, const std::optional<QString> &search);

    std::shared_ptr<HttpService> http;
};

// The one EventService, rebuilt only when the HTTP client is.
inline const auto eventUserServiceProvider = tk::Provider<std::shared_ptr<EventService>>(
    [](tk::Ref &ref) { return std::make_shared<EventService>(ref.watch(httpServiceProvider)); });
