/*
 * Answers three POST endpoints of the authentication service (custom-token sign-in, token renewal,
 * account lookup), either on a QHttpServer it is installed on or on one of its own. install()
 * routes each request to serve(), which counts it and plays any scripted failure (an error answer,
 * or a held request left unanswered until releaseHeld()); otherwise answer() checks the API key
 * and content type and hands the body to the endpoint's handler. The m_users map, keyed by uid,
 * holds each account's creation, login and refresh times and its disabled flag. Sign-in creates
 * entries, and renewal and lookup need them. ID tokens are unsigned JWTs, and refresh tokens are
 * base64 JSON records that token() decodes again, so renewal needs no table of issued tokens.
 */
#include "auth_fake/auth_fake.h"

#include <tk/clock.h>

#include <nlohmann/json.hpp>

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrlQuery>

#include <algorithm>

using json = nlohmann::json;

namespace {

using ordered_json = nlohmann::ordered_json;

// Sent as the content type of every answer, and compared in answer() with the request's lowercased
// content type.
constexpr auto kJson = "application/json";
// The emulator's mark on the refresh tokens it hands out, and the project number that its renewal
// answers name whatever the project.
constexpr auto kRefreshTokenMark = "DO NOT MODIFY";
constexpr auto kRenewalProjectNumber = "12345";

// JWT parts are unpadded base64url: three bytes give four characters, and one byte gives two
// instead of "xx==".
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The third part is empty, so the token ends in '.'. decodeJwt still sees three parts and never
// reads the third.
QByteArray unsignedJwt(const json &payload)
{
    const json header{{"alg", "none"}, {"typ", "JWT"}};
    return base64Url(QByteArray::fromStdString(header.dump())) + '.' + base64Url(QByteArray::fromStdString(payload.dump()))
        + '.';
}

// Header and payload of a JWT, whatever its signature (none is checked); nullopt when it is none.
// As with the emulator, both parts are unpadded base64url of any JSON; a payload that is no object
// has no claims.
std::optional<std::pair<json, json>> decodeJwt(const QString &token)
{
    // Splitting "h.p." gives three parts ("h", "p", ""), so a token with an empty signature passes
    // this count.
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    json decoded[2];
    for (int i = 0; i < 2; ++i) {
        // Padding '=' and the standard alphabet's '+' and '/' make a part invalid even where
        // base64 would decode it.
        const bool urlAlphabet = std::all_of(parts[i].begin(), parts[i].end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        });
        const auto bytes = QByteArray::fromBase64Encoding(
            parts[i], QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        // An empty header or payload part is refused, as is any part that fails to decode.
        if (parts[i].isEmpty() || !urlAlphabet || !bytes)
            return std::nullopt;
        // Parsing without exceptions: malformed JSON comes back as a discarded value instead of
        // throwing.
        decoded[i] = json::parse(bytes.decoded.begin(), bytes.decoded.end(), nullptr, false);
        if (decoded[i].is_discarded())
            return std::nullopt;
    }
    // A payload such as [1,2] or "x" becomes an empty object, so claim lookups find nothing
    // instead of failing.
    if (!decoded[1].is_object())
        decoded[1] = json::object();
    return std::make_pair(decoded[0], decoded[1]);
}

// An absent or non-string member reads as an empty string, so callers treat a number, a null and
// "" alike.
QString text(const json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The error answers, in the forms the emulator writes them.
QByteArray errorBody(int status, const QString &message, const char *reason = "invalid", bool domain = true,
                     const char *statusName = nullptr)
{
    // ordered_json keeps insertion order, so the body reads message, reason, then domain.
    ordered_json item{{"message", message.toStdString()}, {"reason", reason}};
    if (domain)
        item["domain"] = "global";
    // The object's keys come out as code, message and errors, followed by status only when a name
    // is given.
    ordered_json error{{"code", status}, {"message", message.toStdString()}, {"errors", ordered_json::array({item})}};
    if (statusName)
        error["status"] = statusName;
    return QByteArray::fromStdString(ordered_json{{"error", error}}.dump());
}

QByteArray unparsableJson(const json::parse_error &error)
{
    // The parser's own message follows the fixed prefix, so the text varies with where the JSON
    // broke.
    return errorBody(400, QStringLiteral("Invalid JSON payload received. ") + QString::fromUtf8(error.what()),
                     "parseError", true, "INVALID_ARGUMENT");
}

// Parses a JSON request body; on failure `refusal` holds the answer.
std::optional<json> parseBody(const QByteArray &body, QByteArray &refusal)
{
    try {
        // Only parse_error is caught; the refusal is written only on this path.
        return json::parse(body.begin(), body.end());
    } catch (const json::parse_error &error) {
        refusal = unparsableJson(error);
        return std::nullopt;
    }
}

// The JWT that `member` of a JSON request body holds. On a refusal (always status 400) `refusal`
// holds the answer: `missingCode` when the member is absent or empty, `invalidMessage` when it is
// no JWT.
std::optional<std::pair<json, json>> jwtInBody(const QByteArray &body, const char *member, const char *missingCode,
                                               const char *invalidMessage, QByteArray &refusal)
{
    const auto request = parseBody(body, refusal);
    if (!request)
        return std::nullopt;
    // A body that is valid JSON but no object (an array, a number) is treated as lacking the
    // member.
    const auto value = request->is_object() ? request->find(member) : request->end();
    // A null or an empty string counts as missing, but a non-string such as 5 is reported as
    // invalid below.
    if (!request->is_object() || value == request->end() || value->is_null() || *value == "") {
        refusal = errorBody(400, QString::fromLatin1(missingCode));
        return std::nullopt;
    }
    // A non-string value never reaches decodeJwt and is refused with invalidMessage.
    auto jwt = value->is_string() ? decodeJwt(QString::fromStdString(value->get<std::string>())) : std::nullopt;
    if (!jwt)
        refusal = errorBody(400, QString::fromLatin1(invalidMessage));
    return jwt;
}

// UTC with milliseconds, e.g. 0 gives "1970-01-01T00:00:00.000Z".
QString isoTime(qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs); }

const char *path(QrvAuthFake::Endpoint endpoint)
{
    // Each path starts with the real service's host name as its first segment, so one server can
    // tell the services apart by path.
    switch (endpoint) {
    case QrvAuthFake::Endpoint::SignInWithCustomToken: return "/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken";
    case QrvAuthFake::Endpoint::Token: return "/securetoken.googleapis.com/v1/token";
    case QrvAuthFake::Endpoint::Lookup: return "/identitytoolkit.googleapis.com/v1/accounts:lookup";
    }
    return "";
}

} // namespace

QrvAuthFake::QrvAuthFake(QString projectId, QObject *parent) : QObject(parent), m_projectId(std::move(projectId)) {}

QrvAuthFake::~QrvAuthFake() = default;

void QrvAuthFake::install(QHttpServer &server)
{
    for (const Endpoint endpoint : {Endpoint::SignInWithCustomToken, Endpoint::Token, Endpoint::Lookup}) {
        // The route holds a QPointer, so a server that outlives this object answers 503 instead of
        // calling into a destroyed fake.
        server.route(QString::fromLatin1(path(endpoint)), QHttpServerRequest::Method::Post,
                     [self = QPointer<QrvAuthFake>(this), endpoint](const QHttpServerRequest &request,
                                                                    QHttpServerResponder &&responder) {
                         if (!self) {
                             responder.write(errorBody(503, QStringLiteral("UNAVAILABLE")), kJson,
                                             QHttpServerResponder::StatusCode(503));
                             return;
                         }
                         self->serve(endpoint, request, std::move(responder));
                     });
    }
}

QString QrvAuthFake::listen()
{
    // The server is made and routed only on the first call; later calls listen again on that same
    // server.
    if (!m_ownServer) {
        m_ownServer = std::make_unique<QHttpServer>();
        install(*m_ownServer);
    }
    // Port 0 lets the system pick a free port; a failed listen returns 0 and thus an empty string.
    const quint16 port = m_ownServer->listen(QHostAddress::LocalHost, 0);
    return port ? QStringLiteral("127.0.0.1:%1").arg(port) : QString();
}

// Failures queue per endpoint and are used up first in, first out, one per request, by serve().
void QrvAuthFake::failNext(Endpoint endpoint, Failure failure) { m_failures[endpoint].push_back(std::move(failure)); }

void QrvAuthFake::setUserDisabled(const QString &uid, bool disabled)
{
    // An unknown uid is ignored; an account exists only after a sign-in and until deleteUser().
    auto it = m_users.find(uid);
    if (it != m_users.end())
        it->disabled = disabled;
}

// After removal, renewal answers INVALID_REFRESH_TOKEN and lookup USER_NOT_FOUND for that uid.
void QrvAuthFake::deleteUser(const QString &uid) { m_users.remove(uid); }

void QrvAuthFake::releaseHeld()
{
    // std::exchange empties m_held first, so each held request is answered at most once. Requests
    // whose socket has gone or disconnected are dropped unanswered.
    for (const Held &held : std::exchange(m_held, {}))
        if (held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
            held.responder->write(errorBody(503, QStringLiteral("UNAVAILABLE : answered late")), kJson,
                                  QHttpServerResponder::StatusCode(503));
}

int QrvAuthFake::requestCount(Endpoint endpoint) const
{
    const auto it = m_counts.find(endpoint);
    // An endpoint never called counts 0 rather than being inserted into the map.
    return it == m_counts.end() ? 0 : it->second;
}

int QrvAuthFake::requestCount() const
{
    int total = 0;
    // The sum includes requests that got scripted failures or were held.
    for (const auto &[endpoint, count] : m_counts)
        total += count;
    return total;
}

QString QrvAuthFake::customToken(const QString &uid, const QString &audience)
{
    // The token's aud must equal kCustomTokenAudience for signInWithCustomToken to accept it; any
    // other audience shows the refusal path.
    return QString::fromLatin1(unsignedJwt(json{{"uid", uid.toStdString()}, {"aud", audience.toStdString()}}));
}

// The m_now function, when set, replaces the global clock for every issued time and stamp.
QDateTime QrvAuthFake::now() const { return m_now ? m_now() : tk::Clock::current().now(); }

void QrvAuthFake::serve(Endpoint endpoint, const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    // Counted before any scripted failure is applied, so failed and held requests show up in
    // requestCount().
    ++m_counts[endpoint];
    auto &scripted = m_failures[endpoint];
    if (!scripted.empty()) {
        // Copied before pop_front, which would destroy the element a reference points to.
        const Failure failure = scripted.front();
        scripted.pop_front();
        // With no answer, the responder moves into a shared pointer kept in m_held; the client
        // waits until releaseHeld() or a disconnect.
        if (!failure.answer) {
            QPointer<QTcpSocket> socket = responder.socket();
            m_held.push_back({socket, std::make_shared<QHttpServerResponder>(std::move(responder))});
            return;
        }
        // The scripted status serves both as the HTTP status and as the error body's code.
        responder.write(errorBody(failure.status, failure.message), kJson,
                        QHttpServerResponder::StatusCode(failure.status));
        return;
    }
    const Answer result = answer(endpoint, request);
    responder.write(result.body, kJson, QHttpServerResponder::StatusCode(result.status));
}

QrvAuthFake::Answer QrvAuthFake::answer(Endpoint endpoint, const QHttpServerRequest &request)
{
    // The key comes only from the query string; an empty m_apiKey accepts any key that is present.
    const QString key = request.query().queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
    if (key.isEmpty())
        return {403, errorBody(403, QStringLiteral("The request is missing a valid API key."), "forbidden", true,
                               "PERMISSION_DENIED")};
    if (!m_apiKey.isEmpty() && key != m_apiKey)
        return {400, errorBody(400, QStringLiteral("API key not valid. Please pass a valid API key."), "badRequest", true,
                               "INVALID_ARGUMENT")};
    const QByteArray contentTypeHeader = request.value("Content-Type");
    // Parameters after ';' and case are dropped, e.g. "Application/JSON; charset=utf-8" becomes
    // "application/json".
    const QByteArray contentType = contentTypeHeader.split(';').first().trimmed().toLower();
    // Form bodies are accepted only for renewal; on the other endpoints they fail the check below.
    const bool form = endpoint == Endpoint::Token && contentType == "application/x-www-form-urlencoded";
    if (contentType != kJson && !form)
        return {400, errorBody(400, QStringLiteral("Invalid content-type: ") + QString::fromLatin1(contentTypeHeader),
                               "unknown", false)};
    if (endpoint == Endpoint::Token) {
        if (form) {
            const QUrlQuery query(QString::fromUtf8(request.body()));
            return token(query.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded),
                         query.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded));
        }
        QByteArray refusal;
        const auto body = parseBody(request.body(), refusal);
        if (!body)
            return {400, refusal};
        // A JSON body that is no object is read as empty grant type and refresh token, which gives
        // MISSING_GRANT_TYPE.
        return body->is_object() ? token(text(*body, "grant_type"), text(*body, "refresh_token")) : token({}, {});
    }
    return endpoint == Endpoint::SignInWithCustomToken ? signInWithCustomToken(request.body()) : lookup(request.body());
}

QrvAuthFake::Answer QrvAuthFake::signInWithCustomToken(const QByteArray &body)
{
    QByteArray refusal;
    const auto jwt = jwtInBody(body, "token", "MISSING_CUSTOM_TOKEN", "INVALID_CUSTOM_TOKEN : Invalid assertion format", refusal);
    if (!jwt)
        return {400, refusal};
    // The header, and with it the signature, goes unchecked.
    const json &payload = jwt->second;
    // text() reads a non-string aud as empty, so it fails here; the message then shows it as
    // dumped JSON, e.g. 5 as "5".
    if (text(payload, "aud") != QLatin1String(kCustomTokenAudience)) {
        const QString audience = payload.contains("aud") ? (payload["aud"].is_string() ? text(payload, "aud")
                                                                                       : QString::fromStdString(payload["aud"].dump()))
                                                         : QStringLiteral("undefined");
        return {400, errorBody(400, QStringLiteral("INVALID_CUSTOM_TOKEN : ((Invalid aud (audience): %1 Note: Firebase ID "
                                                   "Tokens / third-party tokens cannot be used with signInWithCustomToken.))")
                                        .arg(audience))};
    }
    const QString uid = text(payload, "uid");
    if (uid.isEmpty())
        return {400, errorBody(400, QStringLiteral("MISSING_IDENTIFIER"))};
    // Claims that are not an object are ignored, not refused.
    const json claims = payload.contains("claims") && payload["claims"].is_object() ? payload["claims"] : json::object();

    const qint64 nowMs = now().toMSecsSinceEpoch();
    // Taken before m_users[uid], which inserts a default entry for a new uid.
    const bool isNewUser = !m_users.contains(uid);
    User &user = m_users[uid];
    if (user.disabled)
        return {400, errorBody(400, QStringLiteral("USER_DISABLED"))};
    // createdAt is set only on the first sign-in. lastLoginAt and lastRefreshAt move on each one.
    if (isNewUser)
        user.createdAt = nowMs;
    user.lastLoginAt = nowMs;
    user.lastRefreshAt = nowMs;

    json answer = tokensFor(uid, claims, false);
    // The answer's keys are copied in a fixed order behind kind and isNewUser, so the body's order
    // matches the emulator's.
    ordered_json ordered{{"kind", "identitytoolkit#VerifyCustomTokenResponse"}, {"isNewUser", isNewUser}};
    for (const char *key : {"idToken", "refreshToken", "expiresIn"})
        ordered[key] = answer[key];
    return {200, QByteArray::fromStdString(ordered.dump())};
}

QrvAuthFake::Answer QrvAuthFake::token(const QString &grantType, const QString &refreshToken)
{
    // The order of the checks is the emulator's: a refresh token that is not one of its own is
    // refused before the grant type is looked at, a missing one after.
    std::optional<json> record;
    if (!refreshToken.isEmpty()) {
        QString standard = refreshToken;
        // Url-safe characters are mapped to the standard alphabet, so refresh tokens in either
        // alphabet decode.
        standard.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
        const auto decoded = QByteArray::fromBase64Encoding(standard.toLatin1());
        if (decoded) {
            json parsed = json::parse(decoded.decoded.begin(), decoded.decoded.end(), nullptr, false);
            // A record counts only with the emulator's mark, this fake's project id and a
            // non-empty localId.
            if (parsed.is_object() && text(parsed, "_AuthEmulatorRefreshToken") == QLatin1String(kRefreshTokenMark)
                && text(parsed, "projectId") == m_projectId && !text(parsed, "localId").isEmpty())
                record = std::move(parsed);
        }
        // A foreign refresh token is refused here even when the grant type is missing too.
        if (!record)
            return {400, errorBody(400, QStringLiteral("INVALID_REFRESH_TOKEN"))};
    }
    if (grantType.isEmpty())
        return {400, errorBody(400, QStringLiteral("MISSING_GRANT_TYPE"))};
    if (grantType != QLatin1String("refresh_token"))
        return {400, errorBody(400, QStringLiteral("INVALID_GRANT_TYPE"))};
    // E.g. grant_type "refresh_token" with no refresh token gives MISSING_REFRESH_TOKEN. With
    // neither field set, the result is MISSING_GRANT_TYPE.
    if (!record)
        return {400, errorBody(400, QStringLiteral("MISSING_REFRESH_TOKEN"))};
    const QString uid = text(*record, "localId");
    const auto user = m_users.find(uid);
    // A well-formed record whose account was deleted is refused as an invalid token.
    if (user == m_users.end())
        return {400, errorBody(400, QStringLiteral("INVALID_REFRESH_TOKEN"))};
    if (user->disabled)
        return {400, errorBody(400, QStringLiteral("USER_DISABLED"))};
    // Renewal moves only lastRefreshAt; the renewed ID token's auth_time still comes from
    // lastLoginAt.
    user->lastRefreshAt = now().toMSecsSinceEpoch();
    // The sign-in's custom claims ride in the refresh record, so each renewed ID token carries
    // them again.
    const json claims = record->contains("extraClaims") && (*record)["extraClaims"].is_object() ? (*record)["extraClaims"]
                                                                                             : json::object();
    json answer = tokensFor(uid, claims, true);
    ordered_json ordered;
    // Snake-case keys in the fixed order of the secure token answer.
    for (const char *key : {"id_token", "access_token", "expires_in", "refresh_token", "token_type", "user_id", "project_id"})
        ordered[key] = answer[key];
    return {200, QByteArray::fromStdString(ordered.dump())};
}

QrvAuthFake::Answer QrvAuthFake::lookup(const QByteArray &body)
{
    QByteArray refusal;
    const auto jwt = jwtInBody(body, "idToken", "MISSING_ID_TOKEN", "INVALID_ID_TOKEN", refusal);
    if (!jwt)
        return {400, refusal};
    // Like the emulator, the account is found by the token's user_id alone: neither its project
    // nor its expiry is checked.
    const QString uid = text(jwt->second, "user_id");
    // The uid comes from the token payload, so a token signed for another project but naming a
    // known uid still finds the account.
    const auto user = m_users.constFind(uid);
    if (uid.isEmpty() || user == m_users.constEnd())
        return {400, errorBody(400, QStringLiteral("USER_NOT_FOUND"))};
    if (user->disabled)
        return {400, errorBody(400, QStringLiteral("USER_DISABLED"))};
    // lastLoginAt and createdAt go out as decimal strings of milliseconds, and lastRefreshAt as an
    // ISO time.
    const ordered_json account{{"localId", uid.toStdString()},
                               {"customAuth", true},
                               {"lastLoginAt", std::to_string(user->lastLoginAt)},
                               {"createdAt", std::to_string(user->createdAt)},
                               {"lastRefreshAt", isoTime(user->lastRefreshAt).toStdString()}};
    const ordered_json answer{{"kind", "identitytoolkit#GetAccountInfoResponse"}, {"users", ordered_json::array({account})}};
    return {200, QByteArray::fromStdString(answer.dump())};
}

QString QrvAuthFake::refreshTokenFor(const QString &uid, const json &claims) const
{
    const ordered_json record{{"_AuthEmulatorRefreshToken", kRefreshTokenMark},
                              {"localId", uid.toStdString()},
                              {"provider", "custom"},
                              {"extraClaims", claims},
                              {"projectId", m_projectId.toStdString()}};
    // Standard base64 with padding, whose characters token() leaves alone when mapping the
    // url-safe ones.
    return QString::fromLatin1(QByteArray::fromStdString(record.dump()).toBase64());
}

nlohmann::json QrvAuthFake::tokensFor(const QString &uid, const json &extraClaims, bool secureTokenForm)
{
    const qint64 issuedAt = now().toSecsSinceEpoch();
    // The lifetime in seconds serves both for exp and for the expiresIn string.
    const qint64 lifetime = m_tokenLifetime.count();
    // The ID token carries the custom claims beside its own; auth_time stays that of the sign-in.
    json claims = extraClaims;
    // update() overwrites same-named keys, so a custom claim such as "sub" cannot replace the
    // token's own claims.
    claims.update(json{{"iss", ("https://securetoken.google.com/" + m_projectId).toStdString()},
                       {"aud", m_projectId.toStdString()},
                       {"auth_time", m_users.value(uid).lastLoginAt / 1000},
                       {"user_id", uid.toStdString()},
                       {"sub", uid.toStdString()},
                       {"iat", issuedAt},
                       {"exp", issuedAt + lifetime},
                       {"firebase", {{"identities", json::object()}, {"sign_in_provider", "custom"}}}});
    const QString idToken = QString::fromLatin1(unsignedJwt(claims));
    const QString refreshToken = refreshTokenFor(uid, extraClaims);
    // Every issued ID and refresh token is kept, renewals included.
    m_idTokens << idToken;
    m_refreshTokenList << refreshToken;
    // Renewal answers in snake case and always name the fixed project number, whatever m_projectId
    // is.
    if (secureTokenForm)
        return {{"access_token", idToken.toStdString()},
                {"expires_in", std::to_string(lifetime)},
                {"token_type", "Bearer"},
                {"refresh_token", refreshToken.toStdString()},
                {"id_token", idToken.toStdString()},
                {"user_id", uid.toStdString()},
                {"project_id", kRenewalProjectNumber}};
    // The sign-in form is camel case, and only these three keys are copied into its answer.
    return {{"idToken", idToken.toStdString()}, {"refreshToken", refreshToken.toStdString()}, {"expiresIn", std::to_string(lifetime)}};
}
