/*
 * Serves GET requests from the store and records answers in it, keyed by method, URL and query in
 * the caller's order. onRequest looks the key up, decodes the entry with CachedResponse::fromJson
 * and either builds a response from it or removes it when expired. onResponse writes the fresh
 * answer without waiting, splicing the raw JSON body in when there is one. expiredEntriesAt gives
 * the store a test for dropping expired entries as it opens, reading only each entry's age.
 */
#include "core/services/http/http-interceptors/cache_interceptor.h"

#include "core/services/storage/detached_writes.h"

#include <tk/clock.h>

namespace {

// The headers that carry credentials or set them: never written to the store.
bool carriesCredentialHeader(const QString &name)
{
    static const QStringList names{
        QStringLiteral("authorization"),      QStringLiteral("proxy-authorization"),
        QStringLiteral("cookie"),             QStringLiteral("set-cookie"),
        QStringLiteral("set-cookie2"),        QStringLiteral("www-authenticate"),
        QStringLiteral("proxy-authenticate"), QStringLiteral("authentication-info"),
        QStringLiteral("proxy-authentication-info"),
    };
    // Compared without regard to case, so "Set-Cookie" is dropped as well as "set-cookie".
    return names.contains(name, Qt::CaseInsensitive);
}

HttpHeaders storableHeaders(const HttpHeaders &headers)
{
    HttpHeaders kept;
    for (const auto &[name, values] : headers) {
        if (!carriesCredentialHeader(name))
            kept.emplace(name, values);
    }
    return kept;
}

} // namespace

CacheInterceptor::CacheInterceptor(std::shared_ptr<StorageService> storage) : storage(std::move(storage)) {}

QString CacheInterceptor::createStorageKey(const QByteArray &method, const QString &baseUrl, const QString &path,
                                           const QueryParameters &queryParameters)
{
    // For GET with baseUrl B, path /v1/items and query page=2, sort=new the key is
    // "GET:B/v1/items/?page=2&sort=new&"; swapping the two parameters gives a different key.
    QString key = QString::fromLatin1(method.toUpper()) + QLatin1Char(':') + baseUrl + path + QLatin1Char('/');
    if (!queryParameters.empty()) {
        key += QLatin1Char('?');
        for (const auto &[name, value] : queryParameters)
            key += name + QLatin1Char('=') + value.text() + QLatin1Char('&');
    }
    return key;
}

QString CacheInterceptor::createStorageKey(const HttpRequestOptions &request)
{
    return createStorageKey(request.method, request.baseUrl, request.path, request.queryParameters);
}

bool CacheInterceptor::carriesCredential(const QString &path)
{
    return path == QLatin1String("/v1/auth/login-using-code");
}

std::function<bool(const QString &, std::string_view)> CacheInterceptor::expiredEntriesAt(const QDateTime &now)
{
    return [now](const QString &key, std::string_view storedMap) {
        // Only keys of this class's form are judged, so other entries in the same box are never
        // dropped by this test.
        if (!(key.startsWith(QLatin1String("GET:")) || key.startsWith(QLatin1String("POST:"))))
            return false;
        const std::optional<QDateTime> age = CachedResponse::storedAge(storedMap);
        // An entry whose age cannot be read is kept rather than judged expired.
        return age && !CachedResponse::isValidAt(*age, now);
    };
}

std::optional<HttpResponse> CacheInterceptor::onRequest(const HttpRequestOptions &request)
{
    // Force-refresh requests, non-GET requests and a missing store go to the network without a
    // lookup.
    if (request.forceRefresh || request.method != "GET" || !storage)
        return std::nullopt;
    try {
        const QString key = createStorageKey(request);
        if (!storage->has(key))
            return std::nullopt;
        if (std::optional<CachedResponse> entry = _getCachedResponse(key))
            return entry->buildResponse(request);
    } catch (const std::exception &) {
        // A store that cannot be read answers nothing; the request goes to the network.
    }
    return std::nullopt;
}

std::optional<CachedResponse> CacheInterceptor::_getCachedResponse(const QString &key)
{
    std::optional<CachedResponse> entry;
    try {
        // The store decodes the map from its stored text for each read: plain maps and lists.
        entry = CachedResponse::fromJson(storage->get(key));
    } catch (const std::exception &) {
        return std::nullopt; // another shape: treated as absent and left in place
    }
    // An expired entry is removed without waiting for the store, and the request goes to the
    // network.
    if (entry->isValid())
        return entry;
    removeDetached(storage, key);
    return std::nullopt;
}

void CacheInterceptor::onResponse(const HttpResponse &response)
{
    // The sign-in answer is never recorded, whatever its headers.
    if (!storage || carriesCredential(response.requestOptions.path))
        return;
    const QString key = createStorageKey(response.requestOptions);
    if (!response.jsonBody.isEmpty()) {
        // The body's own text, checked by the decoder already, goes into the stored form as it
        // is: the same JSON value as the decoded answer, without encoding that again.
        const CachedResponse entry(nullptr, tk::Clock::current().now(), response.statusCode,
                                   storableHeaders(response.headers));
        const QByteArray &body = response.jsonBody;
        // The entry's own data is null here; toJsonText writes the body text in its place.
        storeMapTextDetached(storage, key, entry.toJsonText(std::string_view(body.constData(), size_t(body.size()))));
        return;
    }
    // Without JSON text, as for an empty or non-JSON body, the decoded value itself is encoded.
    const CachedResponse entry(response.data, tk::Clock::current().now(), response.statusCode,
                               storableHeaders(response.headers));
    storeDetached(storage, key, entry.toJson());
}

void CacheInterceptor::onError(const HttpFailure &failure)
{
    (void)failure;
}
