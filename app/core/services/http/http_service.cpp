/*
 * Builds HttpFailure and reads the error code and message that a failed answer may carry in its
 * body under "error".
 */
#include "core/services/http/http_service.h"

namespace {

// Points into the response held by the failure, so it is usable only while that failure lives;
// null when there is no response, its body is not a map, or "error" is not a map.
const nlohmann::json *errorObject(const std::optional<HttpResponse> &response)
{
    if (!response || !response->data.is_object())
        return nullptr;
    auto it = response->data.find("error");
    if (it == response->data.end() || !it->is_object())
        return nullptr;
    return &*it;
}

// For a body {"error":{"code":"X","message":5}} this gives "X" for "code" and nothing for
// "message", which is not a string.
std::optional<QString> errorText(const std::optional<HttpResponse> &response, const char *member)
{
    const nlohmann::json *error = errorObject(response);
    if (!error)
        return std::nullopt;
    auto it = error->find(member);
    if (it == error->end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QString toString(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::badResponse:
        return QStringLiteral("bad response");
    case HttpFailureKind::connectionTimeout:
        return QStringLiteral("connection time-out");
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("receive time-out");
    case HttpFailureKind::connectionError:
        return QStringLiteral("connection error");
    case HttpFailureKind::cancelled:
        return QStringLiteral("cancelled");
    case HttpFailureKind::other:
        break;
    }
    // Reached for other and for any value outside the listed cases.
    return QStringLiteral("other");
}

// what() reads as the kind's name, ": " and the message, for example "bad response: Not found".
HttpFailure::HttpFailure(HttpFailureKind kind, QString message, HttpRequestOptions request,
                         std::optional<HttpResponse> response)
    : std::runtime_error((toString(kind) + QStringLiteral(": ") + message).toStdString()),
      m_kind(kind), m_message(std::move(message)), m_request(std::move(request)),
      m_response(std::move(response))
{
}

std::optional<QString> HttpFailure::errorCode() const
{
    return errorText(m_response, "code");
}

std::optional<QString> HttpFailure::errorMessage() const
{
    return errorText(m_response, "message");
}
