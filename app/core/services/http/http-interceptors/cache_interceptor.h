#pragma once

#include "core/services/http/cached_response.h"
#include "core/services/http/http_interceptor.h"
#include "core/services/storage/storage_service.h"

#include <memory>
#include <optional>

// Records every successful answer in the key-value store and answers a GET without the
// force-refresh mark from a recorded answer younger than one hour. Headers that carry or set
// credentials (Authorization, Cookie, Set-Cookie, WWW-Authenticate and the like) are not
// recorded. Writes are not awaited and their failures are ignored: the answer reaches the caller
// either way.
class CacheInterceptor : public HttpInterceptor {
public:
    explicit CacheInterceptor(std::shared_ptr<StorageService> storage);

    std::optional<HttpResponse> onRequest(const HttpRequestOptions &request) override;
    void onResponse(const HttpResponse &response) override;
    void onError(const HttpFailure &failure) override;

    // METHOD ":" baseUrl path "/" ["?" (name "=" value "&")...] — the body is not part of it.
    static QString createStorageKey(const QByteArray &method, const QString &baseUrl, const QString &path,
                                    const QueryParameters &queryParameters);
    static QString createStorageKey(const HttpRequestOptions &request);

    // Paths whose answers carry a sign-in credential: never recorded.
    static bool carriesCredential(const QString &path);

    // True for a recorded answer (under a key of the form above, in the stored form of a
    // CachedResponse) that is no longer valid, so that no request can be answered from it again.
    // The box drops these when it is opened; anything else is false.
    static bool isExpiredEntry(const QString &key, const nlohmann::json &value);

    std::shared_ptr<StorageService> storage;

private:
    std::optional<CachedResponse> _getCachedResponse(const QString &key);
};
