#pragma once

#include <functional>
#include <string_view>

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

    // Judges the box's entries as it opens (see KeyValueStorageService::ExpiredEntry): true for a
    // recorded answer (under a key of the form above, a map whose "age" is a date-time) that is no
    // longer valid at `now`, so that no request can be answered from it again; anything else is
    // false. Made on the UI thread, it uses nothing but `now` and may run on any thread.
    static std::function<bool(const QString &key, std::string_view storedMap)> expiredEntriesAt(const QDateTime &now);

    std::shared_ptr<StorageService> storage;

private:
    std::optional<CachedResponse> _getCachedResponse(const QString &key);
};
