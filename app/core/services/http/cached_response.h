#pragma once

#include "core/services/http/http_service.h"

#include <QDateTime>

// A recorded answer, as the response cache keeps it in the key-value store.
class CachedResponse {
public:
    // How long an entry answers requests.
    static constexpr int kValiditySeconds = 3600;

    CachedResponse() = default;
    CachedResponse(nlohmann::json data, QDateTime age, int statusCode, HttpHeaders headers);

    nlohmann::json data;
    QDateTime age; // local time the answer was received
    int statusCode = 0;
    HttpHeaders headers;

    // {"data", "age" (e.g. "2025-03-07 18:04:09.512"), "statusCode", "headers"}.
    nlohmann::json toJson() const;
    // The reverse of toJson(). Throws std::invalid_argument for a value of another shape.
    static CachedResponse fromJson(const nlohmann::json &json);
    // Whether a value of the stored form is no longer valid, read without copying its body.
    // Throws std::invalid_argument for a value of another shape, as fromJson() does.
    static bool isExpired(const nlohmann::json &json);

    // True while the current time is strictly before age + 3600 s.
    bool isValid() const;
    // An answer to `request` made of this entry's body, headers and status.
    HttpResponse buildResponse(const HttpRequestOptions &request) const;

    // "yyyy-MM-dd HH:mm:ss.fff" (six fraction digits when `microsecond` is not 0), local time.
    static QString formatAge(const QDateTime &age, int microsecond = 0);

private:
    static void read(const nlohmann::json &json, CachedResponse &entry, bool withData);

    // Microseconds below the millisecond of `age`, kept so that a stored age reads back unchanged.
    int _microsecond = 0;
};
