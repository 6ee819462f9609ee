#include "auth_fake/auth_fake.h"

#include <tk/clock.h>

#include <nlohmann/json.hpp>

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrlQuery>

using json = nlohmann::json;

namespace {

constexpr auto kJson = "application/json";

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray unsignedJwt(const json &payload)
{
    const json header{{"alg", "none"}, {"typ", "JWT"}};
    return base64Url(QByteArray::fromStdString(header.dump())) + '.' + base64Url(QByteArray::fromStdString(payload.dump()))
        + '.';
}

// Header and payload of an unsigned JWT; nullopt when it is not one.
std::optional<std::pair<json, json>> decodeJwt(const QString &token)
{
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    json decoded[2];
    for (int i = 0; i < 2; ++i) {
        const auto bytes = QByteArray::fromBase64Encoding(
            parts[i], QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            return std::nullopt;
        decoded[i] = json::parse(bytes.decoded.begin(), bytes.decoded.end(), nullptr, false);
        if (!decoded[i].is_object())
            return std::nullopt;
    }
    return std::make_pair(decoded[0], decoded[1]);
}

QString text(const json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QByteArray errorBody(int status, const QString &message)
{
    const json error{{"error",
                      {{"code", status},
                       {"message", message.toStdString()},
                       {"errors", json::array({{{"message", message.toStdString()}, {"domain", "global"}, {"reason", "invalid"}}})}}}};
    return QByteArray::fromStdString(error.dump());
}

const char *path(QrvAuthFake::Endpoint endpoint)
{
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
    if (!m_ownServer) {
        m_ownServer = std::make_unique<QHttpServer>();
        install(*m_ownServer);
    }
    const quint16 port = m_ownServer->listen(QHostAddress::LocalHost, 0);
    return port ? QStringLiteral("127.0.0.1:%1").arg(port) : QString();
}

void QrvAuthFake::failNext(Endpoint endpoint, Failure failure) { m_failures[endpoint].push_back(std::move(failure)); }

void QrvAuthFake::setUserDisabled(const QString &uid, bool disabled)
{
    auto it = m_users.find(uid);
    if (it != m_users.end())
        it->disabled = disabled;
}

void QrvAuthFake::deleteUser(const QString &uid) { m_users.remove(uid); }

void QrvAuthFake::releaseHeld()
{
    for (const Held &held : std::exchange(m_held, {}))
        if (held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
            held.responder->write(errorBody(503, QStringLiteral("UNAVAILABLE : answered late")), kJson,
                                  QHttpServerResponder::StatusCode(503));
}

int QrvAuthFake::requestCount(Endpoint endpoint) const
{
    const auto it = m_counts.find(endpoint);
    return it == m_counts.end() ? 0 : it->second;
}

int QrvAuthFake::requestCount() const
{
    int total = 0;
    for (const auto &[endpoint, count] : m_counts)
        total += count;
    return total;
}

QString QrvAuthFake::customToken(const QString &uid, const QString &audience)
{
    return QString::fromLatin1(unsignedJwt(json{{"uid", uid.toStdString()}, {"aud", audience.toStdString()}}));
}

QDateTime QrvAuthFake::now() const { return m_now ? m_now() : tk::Clock::current().now(); }

void QrvAuthFake::serve(Endpoint endpoint, const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    ++m_counts[endpoint];
    auto &scripted = m_failures[endpoint];
    if (!scripted.empty()) {
        const Failure failure = scripted.front();
        scripted.pop_front();
        if (!failure.answer) {
            QPointer<QTcpSocket> socket = responder.socket();
            m_held.push_back({socket, std::make_shared<QHttpServerResponder>(std::move(responder))});
            return;
        }
        responder.write(errorBody(failure.status, failure.message), kJson,
                        QHttpServerResponder::StatusCode(failure.status));
        return;
    }
    const Answer result = answer(endpoint, request);
    responder.write(result.body, kJson, QHttpServerResponder::StatusCode(result.status));
}

QrvAuthFake::Answer QrvAuthFake::answer(Endpoint endpoint, const QHttpServerRequest &request)
{
    const QString key = request.query().queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
    if (key.isEmpty() || (!m_apiKey.isEmpty() && key != m_apiKey))
        return {400, errorBody(400, QStringLiteral("API key not valid. Please pass a valid API key."))};
    const QByteArray contentType = request.value("Content-Type").split(';').first().trimmed().toLower();
    if (endpoint == Endpoint::Token) {
        if (contentType != "application/x-www-form-urlencoded" && contentType != kJson)
            return {400, errorBody(400, QStringLiteral("INVALID_ARGUMENT : Unsupported content type"))};
        if (contentType == kJson) {
            const json body = json::parse(request.body().begin(), request.body().end(), nullptr, false);
            QUrlQuery form;
            form.addQueryItem(QStringLiteral("grant_type"), text(body, "grant_type"));
            form.addQueryItem(QStringLiteral("refresh_token"), text(body, "refresh_token"));
            return token(form.toString(QUrl::FullyEncoded).toUtf8());
        }
        return token(request.body());
    }
    if (contentType != kJson)
        return {400, errorBody(400, QStringLiteral("INVALID_ARGUMENT : The request must be JSON"))};
    return endpoint == Endpoint::SignInWithCustomToken ? signInWithCustomToken(request.body()) : lookup(request.body());
}

QrvAuthFake::Answer QrvAuthFake::signInWithCustomToken(const QByteArray &body)
{
    const json request = json::parse(body.begin(), body.end(), nullptr, false);
    if (!request.is_object())
        return {400, errorBody(400, QStringLiteral("INVALID_ARGUMENT : Invalid JSON payload received"))};
    const QString token = text(request, "token");
    if (token.isEmpty())
        return {400, errorBody(400, QStringLiteral("MISSING_CUSTOM_TOKEN"))};
    const auto jwt = decodeJwt(token);
    if (!jwt)
        return {400, errorBody(400, QStringLiteral("INVALID_CUSTOM_TOKEN : Invalid assertion format. 3 dot separated segments required."))};
    const auto &[header, payload] = *jwt;
    if (text(header, "alg") != QLatin1String("none"))
        return {400, errorBody(400, QStringLiteral("INVALID_CUSTOM_TOKEN : Only unsigned custom tokens are accepted here"))};
    const QString uid = text(payload, "uid");
    if (uid.isEmpty() || uid.size() > 128)
        return {400, errorBody(400, QStringLiteral("INVALID_CUSTOM_TOKEN : The uid must be a text of 1 to 128 characters"))};
    if (text(payload, "aud") != QLatin1String(kCustomTokenAudience))
        return {400, errorBody(400, QStringLiteral("INVALID_CUSTOM_TOKEN : The custom token has the wrong audience"))};

    const qint64 nowMs = now().toMSecsSinceEpoch();
    const bool isNewUser = !m_users.contains(uid);
    User &user = m_users[uid];
    if (user.disabled)
        return {400, errorBody(400, QStringLiteral("USER_DISABLED"))};
    if (isNewUser)
        user.createdAt = nowMs;
    user.lastLoginAt = nowMs;

    const QString refreshToken = QString::fromLatin1(base64Url(QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                                                               + QByteArray::number(QRandomGenerator::system()->generate64(), 16)));
    m_refreshTokens.insert(refreshToken, uid);
    m_refreshTokenList << refreshToken;
    json answer = tokensFor(uid, refreshToken, false);
    answer["isNewUser"] = isNewUser;
    return {200, QByteArray::fromStdString(answer.dump())};
}

QrvAuthFake::Answer QrvAuthFake::token(const QByteArray &body)
{
    const QUrlQuery form(QString::fromUtf8(body));
    if (form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded) != QLatin1String("refresh_token"))
        return {400, errorBody(400, QStringLiteral("INVALID_GRANT_TYPE"))};
    const QString refreshToken = form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
    if (refreshToken.isEmpty())
        return {400, errorBody(400, QStringLiteral("MISSING_REFRESH_TOKEN"))};
    const auto owner = m_refreshTokens.constFind(refreshToken);
    if (owner == m_refreshTokens.constEnd())
        return {400, errorBody(400, QStringLiteral("INVALID_REFRESH_TOKEN"))};
    const auto user = m_users.constFind(*owner);
    if (user == m_users.constEnd())
        return {400, errorBody(400, QStringLiteral("USER_NOT_FOUND"))};
    if (user->disabled)
        return {400, errorBody(400, QStringLiteral("USER_DISABLED"))};
    return {200, QByteArray::fromStdString(tokensFor(*owner, refreshToken, true).dump())};
}

QrvAuthFake::Answer QrvAuthFake::lookup(const QByteArray &body)
{
    const json request = json::parse(body.begin(), body.end(), nullptr, false);
    const auto jwt = request.is_object() ? decodeJwt(text(request, "idToken")) : std::nullopt;
    if (!jwt)
        return {400, errorBody(400, QStringLiteral("INVALID_ID_TOKEN"))};
    const json &claims = jwt->second;
    if (text(claims, "iss") != QStringLiteral("https://securetoken.google.com/") + m_projectId
        || text(claims, "aud") != m_projectId)
        return {400, errorBody(400, QStringLiteral("INVALID_ID_TOKEN"))};
    if (!claims.contains("exp") || !claims["exp"].is_number_integer()
        || claims["exp"].get<qint64>() <= now().toSecsSinceEpoch())
        return {400, errorBody(400, QStringLiteral("TOKEN_EXPIRED"))};
    const QString uid = text(claims, "user_id");
    const auto user = m_users.constFind(uid);
    if (user == m_users.constEnd())
        return {400, errorBody(400, QStringLiteral("USER_NOT_FOUND"))};
    const json account{{"localId", uid.toStdString()},
                       {"disabled", user->disabled},
                       {"createdAt", std::to_string(user->createdAt)},
                       {"lastLoginAt", std::to_string(user->lastLoginAt)},
                       {"customAuth", true},
                       {"providerUserInfo", json::array()}};
    const json answer{{"kind", "identitytoolkit#GetAccountInfoResponse"}, {"users", json::array({account})}};
    return {200, QByteArray::fromStdString(answer.dump())};
}

nlohmann::json QrvAuthFake::tokensFor(const QString &uid, const QString &refreshToken, bool secureTokenForm)
{
    const qint64 issuedAt = now().toSecsSinceEpoch();
    const qint64 lifetime = m_tokenLifetime.count();
    const json claims{{"iss", ("https://securetoken.google.com/" + m_projectId).toStdString()},
                      {"aud", m_projectId.toStdString()},
                      {"auth_time", issuedAt},
                      {"user_id", uid.toStdString()},
                      {"sub", uid.toStdString()},
                      {"iat", issuedAt},
                      {"exp", issuedAt + lifetime},
                      {"firebase", {{"identities", json::object()}, {"sign_in_provider", "custom"}}}};
    const QString idToken = QString::fromLatin1(unsignedJwt(claims));
    m_idTokens << idToken;
    json answer;
    if (secureTokenForm) {
        answer = {{"access_token", idToken.toStdString()},
                  {"expires_in", std::to_string(lifetime)},
                  {"token_type", "Bearer"},
                  {"refresh_token", refreshToken.toStdString()},
                  {"id_token", idToken.toStdString()},
                  {"user_id", uid.toStdString()},
                  {"project_id", m_projectId.toStdString()}};
    } else {
        answer = {{"kind", "identitytoolkit#VerifyCustomTokenResponse"},
                  {"idToken", idToken.toStdString()},
                  {"refreshToken", refreshToken.toStdString()},
                  {"expiresIn", std::to_string(lifetime)}};
    }
    return answer;
}
