#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <optional>

namespace devserver::jwt {

// An unsigned token: base64url({"alg":"none","typ":"JWT"}) "." base64url(payload) "." (empty).
QByteArray encodeUnsigned(const nlohmann::json &payload);
// The payload of a token of three dot-separated base64url parts (the signature is not checked).
std::optional<nlohmann::json> decodePayload(const QByteArray &token);

} // namespace devserver::jwt
