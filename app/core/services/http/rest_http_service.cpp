#include "core/services/http/rest_http_service.h"

#include "core/models/json_kinds.h"

#include "core/services/http/http-interceptors/auth_interceptor.h"
#include "core/services/http/http-interceptors/cache_interceptor.h"
#include "core/services/http/network_access_manager.h"

#include <build_settings.h>
#include <tk/clock.h>

#include <QCoro/QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

using std::chrono::milliseconds;

const QString kAuthorization = QStringLiteral("Authorization");
const QString kContentType = QStringLiteral("content-type");

// Everything but the unreserved characters is percent-encoded, so that values holding "&", "=",
// "+", "#" or blanks arrive as they were given.
QByteArray encodeComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

QUrl buildUrl(const HttpRequestOptions &request)
{
    QByteArray encoded = (request.baseUrl + request.path).toUtf8();
    if (!request.queryParameters.empty()) {
        encoded += '?';
        bool first = true;
        for (const auto &[name, value] : request.queryParameters) {
            if (!first)
                encoded += '&';
            first = false;
            encoded += encodeComponent(name) + '=' + encodeComponent(value.text());
        }
    }
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

} // namespace

void RestHttpService::_decodeBody(const QByteArray &body, HttpResponse &response)
{
    if (body.trimmed().isEmpty()) {
        response.data = nullptr;
        return;
    }
    if (body.size() >= kRememberedBodyBytes && body == _lastLargeBody.text) {
        response.data = _lastLargeBody.value;
        response.jsonBody = _lastLargeBody.jsonText;
        return;
    }
    // The models tell integers from floating-point numbers by how they are written, beyond 64 bits too.
    try {
        response.data = decodeJson(std::string_view(body.constData(), size_t(body.size())));
    } catch (const JsonParseError &) {
        response.data = QString::fromUtf8(body).toStdString();
        return;
    }
    // The decoder passes over a leading byte-order mark; the JSON text starts after it.
    static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
    response.jsonBody = body.startsWith(kByteOrderMark) ? body.sliced(3) : body;
    if (body.size() >= kRememberedBodyBytes)
        _lastLargeBody = {body, response.data, response.jsonBody};
}

namespace {

HttpHeaders readHeaders(const QNetworkReply &reply)
{
    HttpHeaders headers;
    for (const auto &[name, value] : reply.rawHeaderPairs())
        headers[QString::fromLatin1(name).toLower()].append(QString::fromLatin1(value));
    return headers;
}

bool isTransportError(QNetworkReply::NetworkError error)
{
    // 1..199: the connection or a proxy failed; 201..499 merely mirror the HTTP status.
    return error != QNetworkReply::NoError && int(error) < 200 && error != QNetworkReply::TooManyRedirectsError &&
           error != QNetworkReply::InsecureRedirectError;
}

// Headers that carry who the caller is: they go only to the back end's own origin.
bool isCredentialHeader(const QString &name)
{
    return name.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("proxy-authorization"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("cookie"), Qt::CaseInsensitive) == 0;
}

// Scheme, host and port, with the scheme's own port where none is written.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto defaultPort = [](const QUrl &url) { return url.scheme() == QLatin1String("https") ? 443 : 80; };
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// Where the answer of `hop` sends the request next, when it is a redirect the client follows: a
// 301, 302, 303, 307 or 308 with a Location to an http or https address, never from https to
// http. A 307 or 308 keeps the method and the body; the others go on with GET and no body (what
// Qt's own redirects do). Once a hop leaves the origin the credentials stay off for the rest of
// the chain, so a chain that comes back is not trusted again.
std::optional<RedirectHop> nextHop(const QNetworkReply &reply, const RedirectHop &hop)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return std::nullopt;
    const QUrl location = reply.attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (location.isEmpty())
        return std::nullopt;
    const QUrl target = hop.url.resolved(location);
    const QString scheme = target.scheme();
    if (!target.isValid() || target.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || (hop.url.scheme() == QLatin1String("https") && scheme != QLatin1String("https")))
        return std::nullopt;
    RedirectHop next;
    next.url = target;
    const bool keepsMethod = status == 307 || status == 308;
    next.method = keepsMethod ? hop.method : QByteArray("GET");
    next.withBody = keepsMethod && hop.withBody;
    next.withCredentials = hop.withCredentials && sameOrigin(hop.url, target);
    return next;
}

// Time-outs of one request, on the application's clock. The connect phase lasts until the request
// has been written; from then on the answer must begin, and keep coming, within the receive time.
struct Watch {
    tk::Timer connect;
    tk::Timer receive;
    std::optional<HttpFailureKind> expired;
};

void arm(const std::shared_ptr<Watch> &watch, QNetworkReply *reply, milliseconds connectTimeout,
         milliseconds receiveTimeout)
{
    std::weak_ptr<Watch> weak = watch;
    QPointer<QNetworkReply> guard = reply;
    auto expire = [weak, guard](HttpFailureKind kind) {
        if (auto w = weak.lock())
            w->expired = kind;
        if (guard && guard->isRunning())
            guard->abort();
    };
    auto receiving = [weak, expire, receiveTimeout] {
        auto w = weak.lock();
        if (!w || w->expired)
            return;
        w->connect.stop();
        if (receiveTimeout.count() > 0)
            w->receive.start(receiveTimeout, [expire] { expire(HttpFailureKind::receiveTimeout); });
    };
    auto connecting = [weak, expire, connectTimeout] {
        auto w = weak.lock();
        if (!w || w->expired)
            return;
        w->receive.stop();
        if (connectTimeout.count() > 0)
            w->connect.start(connectTimeout, [expire] { expire(HttpFailureKind::connectionTimeout); });
    };
    QObject::connect(reply, &QNetworkReply::requestSent, reply, receiving);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [receiving](qint64 sent, qint64) {
        if (sent > 0)
            receiving();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, receiving);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, receiving);
    connecting();
}

} // namespace

RestHttpService::RestHttpService(std::shared_ptr<StorageService> storage, std::shared_ptr<SessionService> session,
                                 Options options)
    : storage(std::move(storage)), session(std::move(session)), _options(std::move(options))
{
    if (_options.baseUrl.isEmpty())
        _options.baseUrl = QString::fromUtf8(build_settings::kApiBaseUrl);
    while (_options.baseUrl.endsWith(QLatin1Char('/')))
        _options.baseUrl.chop(1);
    if (!_options.network)
        _options.network = networkAccessManager();
    _headers = {{QStringLiteral("accept"), QStringLiteral("application/json")},
                {kContentType, QStringLiteral("application/json")}};
    _interceptors.push_back(std::make_unique<CacheInterceptor>(this->storage));
    _interceptors.push_back(
        std::make_unique<AuthInterceptor>(_options.navigator, this->session ? this->session->sessions() : nullptr));
    // A member's session that ends takes its bearer header along.
    if (this->session)
        connect(this->session->sessions().get(), &MemberSessions::sessionEnded, this,
                [this] { clearAuthorizationHeader(); });
}

RestHttpService::~RestHttpService()
{
    // Queued, so that the waiting requests resume after this object is gone and see it gone.
    for (const QPointer<QNetworkReply> &reply : _inFlight) {
        if (reply)
            QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

void RestHttpService::clearAuthorizationHeader()
{
    _headers.erase(kAuthorization);
    ++_signOuts;
}

QCoro::Task<HttpResponse> RestHttpService::get(QString path, bool forceRefresh, QueryParameters queryParameters)
{
    HttpRequestOptions request{"GET", _options.baseUrl, std::move(path), std::move(queryParameters), {}, forceRefresh};
    co_return co_await _request(std::move(request));
}

QCoro::Task<HttpResponse> RestHttpService::post(QString path, HttpBody data, QueryParameters queryParameters)
{
    HttpRequestOptions request{"POST", _options.baseUrl, std::move(path), std::move(queryParameters), std::move(data),
                               false};
    co_return co_await _request(std::move(request));
}

QCoro::Task<HttpResponse> RestHttpService::_request(HttpRequestOptions request)
{
    QPointer<RestHttpService> self(this);
    std::shared_ptr<SessionService> sessionService = session;
    std::optional<QString> token;
    const quint64 signOuts = _signOuts;
    if (sessionService) {
        request.session = sessionService->sessionForRequest();
        token = co_await sessionService->getSessionToken(); // its failure reaches the caller as it is
    }
    if (!self)
        throw HttpFailure(HttpFailureKind::cancelled, QStringLiteral("the HTTP client was closed"), std::move(request));
    // The member's session ended while the token was on its way: nothing of it goes out, neither
    // with no token nor with the token of whoever signed in since.
    if (request.session && request.session->hasEnded())
        throw HttpFailure(HttpFailureKind::cancelled, QStringLiteral("the member's session has ended"),
                          std::move(request));
    // A token that arrives after a sign-out belongs to the member who signed out: neither this
    // request nor a later one carries it.
    if (token && signOuts == _signOuts)
        _headers[kAuthorization] = QStringLiteral("Bearer ") + *token;
    co_return co_await _send(std::move(request));
}

QNetworkReply *RestHttpService::_dispatch(const HttpRequestOptions &request, const RedirectHop &hop)
{
    QNetworkRequest networkRequest(hop.url);
    // Redirects are followed here, hop by hop (see _send): Qt's own following would carry every
    // header, the bearer token too, to wherever the back end points.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setTransferTimeout(0); // our own time-outs, on the application's clock
    const bool multipart = hop.withBody && std::holds_alternative<FormData>(request.data);
    for (const auto &[name, value] : _headers) {
        if (multipart && name.compare(kContentType, Qt::CaseInsensitive) == 0)
            continue; // the form's own content type, with its boundary, takes its place
        if (!hop.withCredentials && isCredentialHeader(name))
            continue;
        networkRequest.setRawHeader(name.toLatin1(), value.toUtf8());
    }

    QNetworkAccessManager *network = _options.network;
    if (hop.method == "GET")
        return network->get(networkRequest);
    if (const auto *json = std::get_if<nlohmann::json>(&request.data)) {
        std::string text;
        try {
            text = encodeJson(*json);
        } catch (const nlohmann::json::exception &e) {
            throw HttpFailure(HttpFailureKind::other, QString::fromUtf8(e.what()), request);
        }
        return network->post(networkRequest, QByteArray::fromStdString(text));
    }
    if (const auto *form = std::get_if<FormData>(&request.data)) {
        auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &[name, value] : form->fields) {
            QHttpPart part;
            QString quoted = name;
            quoted.replace(QLatin1Char('"'), QStringLiteral("%22"));
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(quoted).toUtf8());
            part.setBody(value.toUtf8());
            body->append(part);
        }
        QNetworkReply *reply = network->post(networkRequest, body);
        body->setParent(reply);
        return reply;
    }
    return network->post(networkRequest, QByteArray());
}

QCoro::Task<HttpResponse> RestHttpService::_send(HttpRequestOptions request)
{
    QPointer<RestHttpService> self(this);
    for (const auto &interceptor : _interceptors) {
        if (std::optional<HttpResponse> answered = interceptor->onRequest(request))
            co_return std::move(*answered);
    }

    RedirectHop hop;
    hop.url = buildUrl(request);
    hop.method = request.method;
    if (!hop.url.isValid() || hop.url.scheme().isEmpty()) {
        HttpFailure failure(HttpFailureKind::other, QStringLiteral("invalid URL"), request);
        _runErrorSteps(failure);
        throw failure;
    }
    using OwnedReply = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)>;
    OwnedReply owned(nullptr, [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *reply = nullptr;
    std::shared_ptr<Watch> watch;
    for (int redirects = 0;; ++redirects) {
        // A hop after a redirect goes with the headers of the moment: once the request's session
        // has ended they are no longer its member's.
        if (redirects > 0 && request.session && request.session->hasEnded())
            throw HttpFailure(HttpFailureKind::cancelled, QStringLiteral("the member's session has ended"),
                              std::move(request));
        try {
            reply = _dispatch(request, hop);
        } catch (const HttpFailure &failure) {
            _runErrorSteps(failure);
            throw;
        }
        owned = OwnedReply(reply, [](QNetworkReply *r) { r->deleteLater(); });
        _inFlight.push_back(reply);
        watch = std::make_shared<Watch>();
        arm(watch, reply, _options.connectTimeout, _options.receiveTimeout);

        if (reply->isRunning())
            co_await qCoro(reply).waitForFinished();
        watch->connect.stop();
        watch->receive.stop();
        if (!self)
            throw HttpFailure(HttpFailureKind::cancelled, QStringLiteral("the HTTP client was closed"), std::move(request));
        std::erase_if(_inFlight, [reply](const QPointer<QNetworkReply> &p) { return !p || p == reply; });
        // At most maxRedirects in a row; the answer after them is handed over as it is.
        if (watch->expired || redirects >= _options.maxRedirects)
            break;
        std::optional<RedirectHop> next = nextHop(*reply, hop);
        if (!next)
            break;
        hop = std::move(*next);
    }

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::optional<HttpFailure> failure;
    if (watch->expired) {
        const QString what = *watch->expired == HttpFailureKind::connectionTimeout
                                 ? QStringLiteral("the connection was not established in time")
                                 : QStringLiteral("the answer did not arrive in time");
        failure.emplace(*watch->expired, what, request);
    } else if (error == QNetworkReply::OperationCanceledError) {
        failure.emplace(HttpFailureKind::cancelled, QStringLiteral("the request was cancelled"), request);
    } else if (isTransportError(error) || !statusAttribute.isValid()) {
        const bool connection = isTransportError(error);
        failure.emplace(connection ? HttpFailureKind::connectionError : HttpFailureKind::other, reply->errorString(),
                        request);
    } else {
        const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
        HttpResponse response{statusAttribute.toInt(), nullptr, readHeaders(*reply), request, {}};
        _decodeBody(body, response);
        if (response.statusCode < 200 || response.statusCode > 299) {
            failure.emplace(HttpFailureKind::badResponse, QStringLiteral("HTTP status %1").arg(response.statusCode),
                            request, std::move(response));
        } else if (request.method == "GET" && !response.data.is_object() && !response.data.is_null()) {
            failure.emplace(HttpFailureKind::other, QStringLiteral("the answer's body is not a JSON object"), request);
            failure->markUnreadableAnswer();
        } else {
            _runResponseSteps(response);
            co_return response;
        }
    }
    _runErrorSteps(*failure);
    throw *failure;
}

void RestHttpService::_runResponseSteps(const HttpResponse &response)
{
    for (const auto &interceptor : _interceptors)
        interceptor->onResponse(response);
}

void RestHttpService::_runErrorSteps(const HttpFailure &failure)
{
    for (const auto &interceptor : _interceptors)
        interceptor->onError(failure);
}
