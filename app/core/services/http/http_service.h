#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

class MemberSession;

// The one road to the back end. Every service that talks to the back end uses this interface;
// RestHttpService implements it.

// A query parameter's value: sent as its text (integers in decimal) and URL-encoded on the wire.
class QueryValue {
public:
    QueryValue(QString text) : m_text(std::move(text)) {}
    QueryValue(const char *text) : m_text(QString::fromUtf8(text)) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    QueryValue(T value) : m_text(QString::number(value))
    {
    }

    const QString &text() const { return m_text; }
    bool operator==(const QueryValue &) const = default;

private:
    QString m_text;
};

// Query parameters in the caller's order (the order is part of the response cache's keys).
using QueryParameters = std::vector<std::pair<QString, QueryValue>>;

// A multipart/form-data body: text fields, sent in this order.
struct FormData {
    std::vector<std::pair<QString, QString>> fields;
    bool operator==(const FormData &) const = default;
};

// A POST body: none, a JSON value (sent as application/json) or a multipart form.
using HttpBody = std::variant<std::monostate, nlohmann::json, FormData>;

// Header names in lower case, each with its values in the order received.
using HttpHeaders = std::map<QString, QStringList>;

// What the interceptors see of a request.
struct HttpRequestOptions {
    QByteArray method;   // "GET" or "POST"
    QString baseUrl;     // the client's base URL, no trailing slash
    QString path;        // begins with "/"
    QueryParameters queryParameters;
    HttpBody data;
    // The force-refresh mark: travels with the request to the response cache and nowhere else.
    bool forceRefresh = false;
    // The member's session the request was made in (none while nobody was signed in). A request
    // of a session that has ended by the time it would go out is not sent.
    std::shared_ptr<MemberSession> session = nullptr;
};

// An answer with a status from 200 to 299.
struct HttpResponse {
    int statusCode = 0;
    // The decoded body: a JSON value, the body as text when it is not JSON, null when empty.
    nlohmann::json data;
    HttpHeaders headers;
    HttpRequestOptions requestOptions;
    // The JSON text that `data` was decoded from: the body as it arrived, without a byte-order
    // mark. Empty when `data` was not decoded from JSON (an empty body, a body that is not JSON,
    // an answer made from a recorded entry). The response cache records it as it is.
    QByteArray jsonBody;
};

enum class HttpFailureKind {
    badResponse,       // the server answered with a status outside 200..299
    connectionTimeout, // the connection was not established in time
    receiveTimeout,    // the answer did not begin, or stalled, for too long
    connectionError,   // refused, reset, unreachable, or the TLS handshake failed
    cancelled,         // the request was aborted before it finished
    other,             // anything else, e.g. a GET answer whose body is not a JSON object
};

QString toString(HttpFailureKind kind);

// How an operation of HttpService fails (thrown from the awaited task). `response` is present only
// for badResponse and then carries the status and the decoded error body (or the body as text).
// A failure of the session token is not an HttpFailure: it reaches the caller unchanged.
class HttpFailure : public std::runtime_error {
public:
    HttpFailure(HttpFailureKind kind, QString message, HttpRequestOptions request,
                std::optional<HttpResponse> response = std::nullopt);

    HttpFailureKind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    const HttpRequestOptions &requestOptions() const { return m_request; }
    const std::optional<HttpResponse> &response() const { return m_response; }

    // The text at "error"."code" of the error body, if there is one.
    std::optional<QString> errorCode() const;
    // The text at "error"."message" of the error body, if there is one.
    std::optional<QString> errorMessage() const;
    // The server answered with a success status, but with a body that cannot be read as the
    // answer (a GET answer that is no JSON object): asking again brings the same.
    bool isUnreadableAnswer() const { return m_unreadableAnswer; }
    void markUnreadableAnswer() { m_unreadableAnswer = true; }

private:
    HttpFailureKind m_kind;
    QString m_message;
    HttpRequestOptions m_request;
    std::optional<HttpResponse> m_response;
    bool m_unreadableAnswer = false;
};

class HttpService {
public:
    virtual ~HttpService() = default;

    // GET `path` (beginning with "/v1/"). `forceRefresh` is the force-refresh mark for the
    // response cache (every caller passes true). The answer's body is a JSON object (or null for
    // an empty body); any other body fails with HttpFailureKind::other.
    virtual QCoro::Task<HttpResponse> get(QString path, bool forceRefresh,
                                          QueryParameters queryParameters = {}) = 0;

    // POST `path` with `data` as JSON or multipart body. The answer's body is the decoded JSON
    // value (the text of the body when it is not JSON).
    virtual QCoro::Task<HttpResponse> post(QString path, HttpBody data = {},
                                           QueryParameters queryParameters = {}) = 0;

    // Drops the shared bearer header, so that no later request carries the previous user's token
    // until a signed-in user's token is set again. Called at a full sign-out.
    virtual void clearAuthorizationHeader() = 0;
};
