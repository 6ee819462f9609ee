#pragma once

#include "core/services/http/http-interceptors/route_navigator.h"
#include "core/services/http/http_interceptor.h"
#include "core/services/http/http_service.h"
#include "core/services/storage/session_service.h"
#include "core/services/storage/storage_service.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Client settings; the defaults are the application's, only tests change them.
struct RestHttpOptions {
    QString baseUrl;                                 // empty: the build setting
    std::chrono::milliseconds connectTimeout{20000}; // 0: none
    std::chrono::milliseconds receiveTimeout{20000}; // 0: none
    int maxRedirects = 5;
    std::shared_ptr<RouteNavigator> navigator;       // for the 401/403 handling; may be null
    QNetworkAccessManager *network = nullptr;        // null: the run's one manager
};

// One request of a redirect chain: where it goes, with which method, whether the request's body
// and the credential headers go with it.
struct RedirectHop {
    QUrl url;
    QByteArray method;
    bool withBody = true;
    bool withCredentials = true;
};

// HttpService over the run's one QNetworkAccessManager: base URL, the two JSON headers, the
// bearer header of the signed-in user, connect and receive time-outs, at most 5 redirects (the
// credential headers only while they stay at the back end's origin), and the interceptor chain
// CacheInterceptor then AuthInterceptor. TLS errors are never ignored.
class RestHttpService : public QObject, public HttpService {
    Q_OBJECT
public:
    using Options = RestHttpOptions;

    RestHttpService(std::shared_ptr<StorageService> storage, std::shared_ptr<SessionService> session,
                    Options options = Options());
    ~RestHttpService() override;

    QCoro::Task<HttpResponse> get(QString path, bool forceRefresh, QueryParameters queryParameters = {}) override;
    QCoro::Task<HttpResponse> post(QString path, HttpBody data = {}, QueryParameters queryParameters = {}) override;
    void clearAuthorizationHeader() override;

    QString baseUrl() const { return _options.baseUrl; }
    // The shared default headers ("accept", "content-type" and, once set, "Authorization").
    const std::map<QString, QString> &headers() const { return _headers; }

    std::shared_ptr<StorageService> storage;
    std::shared_ptr<SessionService> session;

private:
    QCoro::Task<HttpResponse> _request(HttpRequestOptions request);
    QCoro::Task<HttpResponse> _send(HttpRequestOptions request);
    QNetworkReply *_dispatch(const HttpRequestOptions &request, const RedirectHop &hop);
    // The body decoded as JSON into `data`, with the text it was decoded from in `jsonBody`; as
    // text when it is not JSON; null when it is empty.
    void _decodeBody(const QByteArray &body, HttpResponse &response);
    void _runResponseSteps(const HttpResponse &response);
    void _runErrorSteps(const HttpFailure &failure);

    Options _options;
    std::map<QString, QString> _headers;
    // Counts the sign-outs that dropped the bearer header: a token asked for before one of them is
    // not set again after it.
    quint64 _signOuts = 0;
    std::vector<std::unique_ptr<HttpInterceptor>> _interceptors;
    std::vector<QPointer<QNetworkReply>> _inFlight;
    // Decoding costs some 10 ms a megabyte, and a large answer often comes twice in a row with the
    // same bytes (the event screen's opening fetches its event twice; a refresh fetches what the
    // last one did): the last large body decoded is kept with its value, which the same bytes
    // then get as a copy instead of being decoded again.
    static constexpr qsizetype kRememberedBodyBytes = 256 * 1024;
    struct DecodedBody {
        QByteArray text;
        nlohmann::json value;
        QByteArray jsonText;
    };
    DecodedBody _lastLargeBody;
};
