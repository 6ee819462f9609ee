/*
 * Builds and reads unsigned JSON Web Tokens. encodeUnsigned() joins the base64url header and
 * payload with an empty signature. decodePayload() turns the middle part back into a JSON object
 * without checking any signature.
 */
#include "jwt.h"

#include <QList>

namespace devserver::jwt {

namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray encodePart(const nlohmann::json &json)
{
    return QByteArray::fromStdString(json.dump()).toBase64(kBase64Url);
}

} // namespace

QByteArray encodeUnsigned(const nlohmann::json &payload)
{
    return encodePart({{"alg", "none"}, {"typ", "JWT"}}) + '.' + encodePart(payload) + '.';
}

std::optional<nlohmann::json> decodePayload(const QByteArray &token)
{
    // The token must split into exactly three parts; an empty signature still counts, so "a.b."
    // has three.
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(parts[1], QByteArray::Base64UrlEncoding);
    if (!decoded)
        return std::nullopt;
    const QByteArray bytes = *decoded;
    nlohmann::json payload = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!payload.is_object())
        return std::nullopt;
    return payload;
}

} // namespace devserver::jwt
