#pragma once

#include "core/services/http/http_service.h"

#include <QDateTime>

#include <optional>
#include <string_view>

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
    // The stored form's JSON text, "age" first, with `dataText` as "data" just as it is: the
    // JSON text of one value, as decodeJson accepted it (`data` is not used). It decodes to what
    // toJson() gives with `data` = decodeJson(dataText), so the answer is recorded without being
    // encoded again.
    QByteArray toJsonText(std::string_view dataText) const;
    // The reverse of toJson(). Throws std::invalid_argument for a value of another shape.
    static CachedResponse fromJson(const nlohmann::json &json);
    // The "age" of a recorded answer in its stored text (a JSON map), read without decoding the
    // rest of it: toJson() writes "age" first, so the reading stops there. None when the text is
    // no map or its "age" is not a readable date-time. Safe on any thread.
    static std::optional<QDateTime> storedAge(std::string_view text);

    // True while the current time is strictly before age + 3600 s.
    bool isValid() const;
    // The same rule for an answer received at `age`, at `now`.
    static bool isValidAt(const QDateTime &age, const QDateTime &now);
    // An answer to `request` made of this entry's body, headers and status.
    HttpResponse buildResponse(const HttpRequestOptions &request) const;

    // "yyyy-MM-dd HH:mm:ss.fff" (six fraction digits when `microsecond` is not 0), local time.
    static QString formatAge(const QDateTime &age, int microsecond = 0);

private:
    // Microseconds below the millisecond of `age`, kept so that a stored age reads back unchanged.
    int _microsecond = 0;
};
