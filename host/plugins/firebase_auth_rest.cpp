/*
 * Talks to the authentication service's REST endpoints for custom-token sign-in, token renewal and
 * account lookup, and turns each HTTP answer into tokens, a user or a FirebaseException. Each
 * public call builds a request body and awaits post(). post() takes its URL from endpointUrl(),
 * sends through the lazily made network manager and records the reply in m_inFlight so close() can
 * abort it, then maps status and body into an Answer. The anonymous helpers read strings, second
 * counts and JWT payloads out of parsed JSON without throwing. close() cancels m_closing, which a
 * pending post() checks after its await.
 */
#include "firebase_auth_rest.h"

#include "firebase_auth_shared.h"

#include <tk/clock.h>

#include <nlohmann/json.hpp>

#include <QCoro/QCoroNetworkReply>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>

using json = nlohmann::json;
using namespace tk;
using namespace firebase_auth_bridge;

namespace {

// Gives an empty QString for a non-object, a missing key or a non-string value, so callers test
// isEmpty() instead of catching nlohmann exceptions.
QString text(const json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A count of seconds, sent as a number or as a text of digits.
std::optional<qint64> seconds(const json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    // Accepts both a JSON integer and a string of digits such as "3600"; a string that toLongLong
    // cannot read, such as "3600s", gives std::nullopt.
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_string()) {
        bool ok = false;
        const qint64 value = QString::fromStdString(it->get<std::string>()).toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

// Decodes the middle segment of a three-part JWT as base64url JSON, without checking the
// signature; a malformed token gives a null json, which text() and seconds() treat as absent.
json jwtPayload(const QString &token)
{
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return json();
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1], QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return json();
    // The non-throwing parse overload yields a discarded value on bad JSON, which is not an
    // object.
    return json::parse(decoded.decoded.begin(), decoded.decoded.end(), nullptr, false);
}

// Reads the count through seconds() but takes it as milliseconds since the epoch in UTC; an absent
// or unreadable key gives an invalid QDateTime.
QDateTime msecsTime(const json &object, const char *key)
{
    if (const auto ms = seconds(object, key))
        return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
    return {};
}

// The tokens of a sign-in or renewal answer; the expiry from the answer's lifetime, else from the
// ID token itself.
std::optional<FirebaseAuthRest::Tokens> readTokens(const json &body, const char *idKey, const char *refreshKey,
                                                    const char *lifetimeKey)
{
    // Both tokens must be non-empty or the answer is rejected; the expiry is filled in below.
    FirebaseAuthRest::Tokens tokens{text(body, idKey), text(body, refreshKey), {}};
    if (tokens.idToken.isEmpty() || tokens.refreshToken.isEmpty())
        return std::nullopt;
    // Example: expiresIn "3600" read when the bridge's clock shows 12:00 gives an expiry of 13:00.
    // Without a lifetime, the exp claim is taken as seconds since the epoch. With neither, the
    // whole answer is rejected.
    if (const auto lifetime = seconds(body, lifetimeKey))
        tokens.expiry = Clock::current().now().addSecs(*lifetime);
    else if (const auto exp = seconds(jwtPayload(tokens.idToken), "exp"))
        tokens.expiry = QDateTime::fromSecsSinceEpoch(*exp, Qt::UTC);
    else
        return std::nullopt;
    return tokens;
}

// Prefers the user_id claim and falls back to sub; empty when the token cannot be decoded.
QString uidOfIdToken(const QString &idToken)
{
    const json payload = jwtPayload(idToken);
    const QString uid = text(payload, "user_id");
    return uid.isEmpty() ? text(payload, "sub") : uid;
}

FirebaseUser userFromAccount(const json &body, const QString &uid)
{
    FirebaseUser user;
    user.uid = uid;
    // Without a users array the user carries only the uid, and lookup() still reports that as a
    // success.
    if (!body.is_object() || !body.contains("users") || !body["users"].is_array())
        return user;
    // Each entry whose localId equals uid overwrites the fields, so with duplicates the last one
    // wins; with no matching entry the fields keep their defaults.
    for (const json &account : body["users"]) {
        if (text(account, "localId") != uid)
            continue;
        user.email = text(account, "email");
        user.displayName = text(account, "displayName");
        user.phoneNumber = text(account, "phoneNumber");
        user.photoUrl = text(account, "photoUrl");
        // A missing emailVerified field counts as not verified.
        user.emailVerified = account.value("emailVerified", false) == true;
        user.creationTime = msecsTime(account, "createdAt");
        user.lastSignInTime = msecsTime(account, "lastLoginAt");
    }
    return user;
}

} // namespace

// What post() hands back: the parsed body on a 200 answer, otherwise an empty body and a set
// failure; callers look at failure first.
struct FirebaseAuthRest::Answer {
    json body;
    Failure failure;
};

FirebaseAuthRest::FirebaseAuthRest(std::chrono::milliseconds transferTimeout) : m_transferTimeout(transferTimeout) {}

// Cancels pending posts and aborts their replies before the members are destroyed.
FirebaseAuthRest::~FirebaseAuthRest() { close(); }

void FirebaseAuthRest::setApp(const FirebaseOptions &app)
{
    m_apiKey = app.apiKey;
    m_appId = app.appId;
    m_bundleId = app.bundleId;
}

void FirebaseAuthRest::close()
{
    // Cancelling first means a post() woken by the abort below sees the cancelled token and
    // returns app-deleted instead of reading its reply; null QPointers are skipped.
    m_closing.cancel();
    for (const auto &reply : std::exchange(m_inFlight, {}))
        if (reply)
            reply->abort();
}

// Splits at the first " : ". "INVALID_CUSTOM_TOKEN : The token is malformed" gives code
// invalid-custom-token with that explanation. A bare "TOKEN_EXPIRED" gives user-token-expired with
// the message TOKEN_EXPIRED.
FirebaseException FirebaseAuthRest::errorFromServiceMessage(const QString &message)
{
    // "CODE" or "CODE : explanation".
    const qsizetype separator = message.indexOf(QLatin1String(" : "));
    const QString head = (separator < 0 ? message : message.left(separator)).trimmed();
    const QString detail = separator < 0 ? QString() : message.mid(separator + 3).trimmed();
    // Only upper-case words with digits and underscores count as codes; "Bad request" fails the
    // pattern and becomes internal-error carrying the whole text.
    static const QRegularExpression codeForm(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    QString code;
    // A few service codes map to different client codes; any other matching code is lower-cased
    // with underscores turned into dashes.
    if (head == QLatin1String("CREDENTIAL_MISMATCH"))
        code = QStringLiteral("custom-token-mismatch");
    else if (head == QLatin1String("TOKEN_EXPIRED") || head == QLatin1String("USER_NOT_FOUND"))
        code = QStringLiteral("user-token-expired");
    else if (head == QLatin1String("USER_DISABLED"))
        code = QStringLiteral("user-disabled");
    else if (codeForm.match(head).hasMatch())
        code = head.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    else
        return authError(firebase_auth::kInternalError, message.trimmed());
    // The message falls back to the head when no explanation follows the separator.
    return {QString(firebase_auth::kPlugin), code, detail.isEmpty() ? head : detail};
}

QCoro::Task<FirebaseResult<FirebaseAuthRest::SignedIn>> FirebaseAuthRest::signInWithCustomToken(QString customToken)
{
    json request = json::object();
    request["token"] = customToken.toStdString();
    request["returnSecureToken"] = true;
    const Answer answer = co_await post(Endpoint::SignInWithCustomToken, QByteArray::fromStdString(request.dump()));
    if (answer.failure)
        co_return FirebaseResult<SignedIn>::failure(*answer.failure);
    const auto tokens = readTokens(answer.body, "idToken", "refreshToken", "expiresIn");
    // An answer whose tokens are incomplete, or whose ID token names no uid, is an internal error
    // rather than a success.
    const QString uid = tokens ? uidOfIdToken(tokens->idToken) : QString();
    if (!tokens || uid.isEmpty())
        co_return FirebaseResult<SignedIn>::failure(
            authError(firebase_auth::kInternalError, QStringLiteral("The sign-in answer lacks its tokens")));
    co_return FirebaseResult<SignedIn>::success(SignedIn{uid, *tokens});
}

QCoro::Task<FirebaseResult<std::optional<FirebaseAuthRest::Tokens>>> FirebaseAuthRest::renew(QString refreshToken)
{
    using Result = FirebaseResult<std::optional<Tokens>>;
    // The token endpoint takes a form, not JSON; percent-encoding keeps characters such as + or &
    // in the refresh token from breaking the form.
    const QByteArray form = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken);
    const Answer answer = co_await post(Endpoint::Token, form);
    if (answer.failure)
        co_return Result::failure(*answer.failure);
    // Incomplete tokens give a success holding std::nullopt; the session turns that into its own
    // failure.
    co_return Result::success(readTokens(answer.body, "id_token", "refresh_token", "expires_in"));
}

QCoro::Task<FirebaseResult<FirebaseUser>> FirebaseAuthRest::lookup(QString idToken, QString uid)
{
    json request = json::object();
    request["idToken"] = idToken.toStdString();
    const Answer answer = co_await post(Endpoint::Lookup, QByteArray::fromStdString(request.dump()));
    if (answer.failure)
        co_return FirebaseResult<FirebaseUser>::failure(*answer.failure);
    co_return FirebaseResult<FirebaseUser>::success(userFromAccount(answer.body, uid));
}

QUrl FirebaseAuthRest::endpointUrl(Endpoint endpoint) const
{
    // Only renewal goes to the token host; sign-in and lookup share the identity toolkit host.
    const bool secureToken = endpoint == Endpoint::Token;
    const QString host = secureToken ? QStringLiteral("securetoken.googleapis.com")
                                     : QStringLiteral("identitytoolkit.googleapis.com");
    QString path;
    switch (endpoint) {
    case Endpoint::SignInWithCustomToken: path = QStringLiteral("/v1/accounts:signInWithCustomToken"); break;
    case Endpoint::Lookup: path = QStringLiteral("/v1/accounts:lookup"); break;
    case Endpoint::Token: path = QStringLiteral("/v1/token"); break;
    }
    // The emulator serves both APIs on one address, each under its production host name.
    QUrl url(m_emulatorHost.isEmpty() ? QStringLiteral("https://") + host + path
                                      : QStringLiteral("http://") + m_emulatorHost + QLatin1Char('/') + host + path);
    // setQuery replaces the whole query, so the key is its only parameter.
    url.setQuery(QByteArrayLiteral("key=") + QUrl::toPercentEncoding(m_apiKey));
    return url;
}

QNetworkAccessManager &FirebaseAuthRest::network()
{
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        // The one place where redirects are decided: none is followed (see the class).
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *m_network;
}

QCoro::Task<FirebaseAuthRest::Answer> FirebaseAuthRest::post(Endpoint endpoint, QByteArray body)
{
    // A post() asked for after close() returns app-deleted without sending anything.
    const CancellationToken closing = m_closing;
    if (closing.isCancelled())
        co_return Answer{{}, appDeleted()};
    QNetworkRequest request(endpointUrl(endpoint));
    request.setHeader(QNetworkRequest::ContentTypeHeader, endpoint == Endpoint::Token
                          ? QByteArrayLiteral("application/x-www-form-urlencoded")
                          : QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    // Identify the app for keys that are restricted to it.
    request.setRawHeader("X-Ios-Bundle-Identifier", m_bundleId.toUtf8());
    request.setRawHeader("X-Firebase-GMPID", m_appId.toUtf8());
    // When the timeout runs out, Qt aborts the reply, which then has no status and an
    // OperationCanceledError, reported below as no answer in time.
    request.setTransferTimeout(int(m_transferTimeout.count()));
    QNetworkReply *reply = network().post(request, body);
    // Recorded so close() can abort it; the QPointer turns null if the reply is deleted first.
    m_inFlight.append(reply);
    co_await reply;
    // After close(), the caller gets app-deleted whatever the reply held.
    if (closing.isCancelled())
        co_return Answer{{}, appDeleted()};
    m_inFlight.removeAll(reply);
    // deleteLater keeps the reply readable for the rest of this coroutine.
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing HTTP status means no answer arrived (timeout, refused connection, name lookup
    // failure); apart from a timeout, the reason is the Qt error's enum name.
    if (!status.isValid()) {
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
            ? QStringLiteral("no answer in time")
            : QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error()));
        co_return Answer{{}, authError(firebase_auth::kNetworkRequestFailed,
                                       QStringLiteral("The authentication service could not be reached (%1)").arg(reason))};
    }
    // A closed reply has nothing to read; the non-throwing parse turns empty or invalid bytes into
    // a value that is not an object.
    const QByteArray bytes = reply->isOpen() ? reply->readAll() : QByteArray();
    json parsed = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    const int code = status.toInt();
    // Only a 200 with a JSON object is a success; an unfollowed 3xx or any other status falls
    // through.
    if (code == 200 && parsed.is_object())
        co_return Answer{std::move(parsed), std::nullopt};
    // Bodies carrying error.message go through errorFromServiceMessage; any other failed answer
    // becomes internal-error naming the status, e.g. "status 302".
    if (parsed.is_object() && parsed.contains("error")) {
        const QString message = text(parsed["error"], "message");
        if (!message.isEmpty())
            co_return Answer{{}, errorFromServiceMessage(message)};
    }
    co_return Answer{{}, authError(firebase_auth::kInternalError,
                                   QStringLiteral("The authentication service answered with status %1").arg(code))};
}
