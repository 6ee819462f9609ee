#include "firebase_auth_plugin.h"

#include "firebase_apps.h"

#include <tk/clock.h>
#include <tk/engine.h>

#include <nlohmann/json.hpp>

#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcFirebaseAuth, "quorvin.firebase_auth")

using json = nlohmann::json;
using namespace tk;

namespace {

// Like the service's SDK, an ID token is renewed a little before it expires, so that a request
// sent with it does not arrive after its end.
constexpr qint64 kRenewalHeadStartSeconds = 5 * 60;
const QString kProbeEntry = QStringLiteral("key-store-probe");

FirebaseException authError(QLatin1String code, QString message)
{
    return {QString(firebase_auth::kPlugin), QString(code), std::move(message)};
}

FirebaseException appDeleted()
{
    return authError(firebase_auth::kAppDeleted, QStringLiteral("The authentication bridge has been shut down"));
}

MethodResult fail(const FirebaseException &error) { return MethodResult::error(error.code, error.message); }

// The service no longer accepts the user: the SDK signs such a user out.
bool isUserGone(const QString &code)
{
    return code == QLatin1String("user-token-expired") || code == QLatin1String("user-disabled")
        || code == QLatin1String("invalid-refresh-token") || code == QLatin1String("invalid-user-token");
}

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

json jwtPayload(const QString &token)
{
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return json();
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1], QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return json();
    return json::parse(decoded.decoded.begin(), decoded.decoded.end(), nullptr, false);
}

QDateTime msecsTime(const json &object, const char *key)
{
    if (const auto ms = seconds(object, key))
        return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
    return {};
}

struct TokenGrant {
    QString idToken;
    QString refreshToken;
    QDateTime expiry;
};

// The tokens of a sign-in or renewal answer; the expiry from the answer's lifetime, else from the
// ID token itself.
std::optional<TokenGrant> readGrant(const json &body, const char *idKey, const char *refreshKey, const char *lifetimeKey)
{
    TokenGrant grant{text(body, idKey), text(body, refreshKey), {}};
    if (grant.idToken.isEmpty() || grant.refreshToken.isEmpty())
        return std::nullopt;
    if (const auto lifetime = seconds(body, lifetimeKey))
        grant.expiry = Clock::current().now().addSecs(*lifetime);
    else if (const auto exp = seconds(jwtPayload(grant.idToken), "exp"))
        grant.expiry = QDateTime::fromSecsSinceEpoch(*exp, Qt::UTC);
    else
        return std::nullopt;
    return grant;
}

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
    if (!body.is_object() || !body.contains("users") || !body["users"].is_array())
        return user;
    for (const json &account : body["users"]) {
        if (text(account, "localId") != uid)
            continue;
        user.email = text(account, "email");
        user.displayName = text(account, "displayName");
        user.phoneNumber = text(account, "phoneNumber");
        user.photoUrl = text(account, "photoUrl");
        user.emailVerified = account.value("emailVerified", false) == true;
        user.creationTime = msecsTime(account, "createdAt");
        user.lastSignInTime = msecsTime(account, "lastLoginAt");
    }
    return user;
}

using KeyStoreAnswer = KeyStore::Answer;

// Runs one key-store operation, which answers through `done`.
QCoro::Task<KeyStoreAnswer> keyStoreOperation(KeyStore *store, std::function<void(KeyStore &, KeyStore::Done)> start)
{
    if (!store)
        co_return KeyStoreAnswer{KeyStore::Status::Failed, QStringLiteral("The key store's library could not be loaded"), {}};
    Completer<KeyStoreAnswer> done;
    start(*store, [done](KeyStoreAnswer answer) mutable { done.complete(std::move(answer)); });
    co_return co_await done;
}

} // namespace

struct FirebaseAuthPlugin::RestAnswer {
    json body;
    Failure failure;
};

// ---- set-up

void FirebaseAuthPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    if (!registrar)
        return;
    auto *plugin = new FirebaseAuthPlugin(registrar->messenger());
    plugin->startAfterFirstFrameOf(registrar->engine());
    registrar->keep(plugin);
}

void FirebaseAuthPlugin::startAfterFirstFrameOf(Engine &engine)
{
    if (m_phase != Phase::Idle || engine.hasDrawnFirstFrame())
        return;
    m_waitForFirstFrame = true;
    engine.afterFirstFrame(this, [this] {
        m_waitForFirstFrame = false;
        for (auto &waiter : std::exchange(m_firstFrameWaiters, {}))
            waiter.complete(true);
        if (m_sink.isActive())
            startIfPossible();
    });
}

FirebaseAuthPlugin::FirebaseAuthPlugin(BinaryMessenger &messenger, QObject *parent)
    : FirebaseAuthPlugin(messenger, Options(), parent)
{
}

FirebaseAuthPlugin::FirebaseAuthPlugin(BinaryMessenger &messenger, Options options, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_messenger(&messenger),
      m_channel(messenger, QString(firebase_auth::kChannel)),
      m_stateChannel(messenger, QString(firebase_auth::kStateChannel))
{
    m_channel.setAsyncMethodCallHandler([this](MethodCall call) { return handle(std::move(call)); });
    m_stateChannel.setStreamHandler(
        {[this](const QCborValue &, const EventSink &sink) -> std::optional<ChannelError> {
             m_sink = sink;
             // The first state follows once the bridge has started; without an app yet, once the
             // app is initialised; before the first frame, after it.
             if (m_phase == Phase::Ready)
                 sendState();
             else if (!m_waitForFirstFrame)
                 startIfPossible();
             return std::nullopt;
         },
         [this](const QCborValue &) { m_sink = EventSink(); }});
    connect(&FirebaseApps::of(messenger), &FirebaseApps::appInitialized, this, [this](const QString &name) {
        if (name == firebase_core::kDefaultAppName && m_sink.isActive() && !m_waitForFirstFrame)
            startIfPossible();
    });
}

FirebaseAuthPlugin::~FirebaseAuthPlugin()
{
    // Everything still waiting resumes now and sees m_closing; nothing touches this object after.
    m_closing = true;
    m_channel.setMethodCallHandler({});
    m_stateChannel.setStreamHandler({});
    for (auto &waiter : std::exchange(m_firstFrameWaiters, {}))
        waiter.complete(false);
    for (auto &waiter : std::exchange(m_readyWaiters, {}))
        waiter.complete(false);
    for (auto &waiter : std::exchange(m_refreshWaiters, {}))
        waiter.complete(appDeleted());
    for (auto &waiter : std::exchange(m_syncWaiters, {}))
        waiter.complete(false);
    for (auto &waiter : std::exchange(m_probeWaiters, {}))
        waiter.complete(false);
    for (const auto &reply : std::exchange(m_inFlight, {}))
        if (reply)
            reply->abort();
}

FirebaseException FirebaseAuthPlugin::errorFromServiceMessage(const QString &message)
{
    // "CODE" or "CODE : explanation".
    const qsizetype separator = message.indexOf(QLatin1String(" : "));
    const QString head = (separator < 0 ? message : message.left(separator)).trimmed();
    const QString detail = separator < 0 ? QString() : message.mid(separator + 3).trimmed();
    static const QRegularExpression codeForm(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    QString code;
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
    return {QString(firebase_auth::kPlugin), code, detail.isEmpty() ? head : detail};
}

// ---- method calls

QCoro::Task<MethodResult> FirebaseAuthPlugin::handle(MethodCall call)
{
    const QCborMap arguments = call.arguments.toMap();
    if (call.method == firebase_auth::kUseEmulator)
        co_return useEmulator(call.arguments);
    if (call.method == firebase_auth::kSignInWithCustomToken) {
        const QCborValue token = arguments.value(QStringLiteral("token"));
        if (!token.isString())
            co_return fail(authError(firebase_auth::kInvalidArgument, QStringLiteral("The custom token must be a text")));
        co_return co_await signInWithCustomToken(token.toString());
    }
    if (call.method == firebase_auth::kSignOut)
        co_return co_await signOut();
    if (call.method == firebase_auth::kCurrentUser) {
        if (const Failure failure = co_await ensureStarted(Need::Query))
            co_return fail(*failure);
        co_return MethodResult::success(m_session ? QCborValue(m_session->user.toCbor()) : QCborValue(nullptr));
    }
    if (call.method == firebase_auth::kGetIdToken)
        co_return co_await getIdToken(arguments.value(QStringLiteral("forceRefresh")).toBool());
    co_return MethodResult::notImplemented();
}

MethodResult FirebaseAuthPlugin::useEmulator(const QCborValue &arguments)
{
    const QCborMap map = arguments.toMap();
    const QString host = map.value(QStringLiteral("host")).toString().trimmed();
    const qint64 port = map.value(QStringLiteral("port")).toInteger(-1);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty() || port <= 0 || port > 65535)
        return fail(authError(firebase_auth::kInvalidArgument, QStringLiteral("The emulator needs a host and a port")));
    url.setPort(int(port));
    const QString authority = url.authority();
    if (m_phase != Phase::Idle && authority != m_emulatorHost)
        return fail(authError(firebase_auth::kEmulatorConfigFailed,
                              QStringLiteral("The emulator must be chosen before the first use of the bridge")));
    m_emulatorHost = authority;
    return MethodResult::success();
}

QCoro::Task<MethodResult> FirebaseAuthPlugin::signInWithCustomToken(QString token)
{
    QPointer self(this);
    if (const Failure failure = co_await ensureStarted(Need::Action))
        co_return fail(*failure);
    json request = json::object();
    request["token"] = token.toStdString();
    request["returnSecureToken"] = true;
    const RestAnswer signedIn = co_await post(Endpoint::SignInWithCustomToken, QByteArray::fromStdString(request.dump()));
    if (gone(self))
        co_return fail(appDeleted());
    if (signedIn.failure)
        co_return fail(*signedIn.failure);
    const auto grant = readGrant(signedIn.body, "idToken", "refreshToken", "expiresIn");
    const QString uid = grant ? uidOfIdToken(grant->idToken) : QString();
    if (!grant || uid.isEmpty())
        co_return fail(authError(firebase_auth::kInternalError, QStringLiteral("The sign-in answer lacks its tokens")));

    // As the SDK does, the sign-in completes with the account's details.
    const RestAnswer account = co_await lookup(grant->idToken);
    if (gone(self))
        co_return fail(appDeleted());
    if (account.failure)
        co_return fail(*account.failure);

    const FirebaseUser user = userFromAccount(account.body, uid);
    setSession(Session{uid, grant->refreshToken, grant->idToken, grant->expiry, user}, true);
    qCInfo(lcFirebaseAuth) << "Signed in";
    co_await syncKeyStore();
    co_return MethodResult::success(user.toCbor());
}

QCoro::Task<MethodResult> FirebaseAuthPlugin::signOut()
{
    QPointer self(this);
    if (const Failure failure = co_await ensureStarted(Need::Action))
        co_return fail(*failure);
    if (m_session)
        qCInfo(lcFirebaseAuth) << "Signed out";
    setSession(std::nullopt, true);
    co_await syncKeyStore();
    co_return MethodResult::success();
}

QCoro::Task<MethodResult> FirebaseAuthPlugin::getIdToken(bool forceRefresh)
{
    QPointer self(this);
    if (const Failure failure = co_await ensureStarted(Need::Query))
        co_return fail(*failure);
    if (!m_session)
        co_return MethodResult::success(QCborValue(nullptr));
    const bool fresh = !m_session->idToken.isEmpty() && m_session->idTokenExpiry.isValid()
        && Clock::current().now().addSecs(kRenewalHeadStartSeconds) < m_session->idTokenExpiry;
    if (fresh && !forceRefresh)
        co_return MethodResult::success(m_session->idToken);
    const Failure failure = co_await refreshIdToken();
    if (gone(self))
        co_return fail(appDeleted());
    if (failure)
        co_return fail(*failure);
    co_return MethodResult::success(m_session ? QCborValue(m_session->idToken) : QCborValue(nullptr));
}

// ---- start and restore

bool FirebaseAuthPlugin::startIfPossible()
{
    if (m_phase != Phase::Idle)
        return true;
    if (!m_messenger)
        return false;
    const auto options = FirebaseApps::of(*m_messenger).options(QString(firebase_core::kDefaultAppName));
    if (!options)
        return false;
    m_app = *options;
    m_phase = Phase::Starting;
    start();
    return true;
}

QCoro::Task<FirebaseAuthPlugin::Failure> FirebaseAuthPlugin::ensureStarted(Need need)
{
    if (m_phase == Phase::Ready)
        co_return std::nullopt;
    QPointer self(this);
    if (need == Need::Query && m_waitForFirstFrame && m_phase == Phase::Idle) {
        Completer<bool> drawn;
        m_firstFrameWaiters.push_back(drawn);
        if (!co_await drawn || gone(self))
            co_return appDeleted();
        if (m_phase == Phase::Ready)
            co_return std::nullopt;
    }
    if (!startIfPossible())
        co_return authError(firebase_core::kNoApp, QStringLiteral("The default app has not been initialised"));
    if (m_phase == Phase::Ready)
        co_return std::nullopt;
    Completer<bool> ready;
    m_readyWaiters.push_back(ready);
    const bool started = co_await ready;
    if (!started || gone(self))
        co_return appDeleted();
    co_return std::nullopt;
}

QCoro::Task<> FirebaseAuthPlugin::start()
{
    QPointer self(this);
    m_note = StoredUserNote(noteFolder(), m_options.keyStoreService, keyStoreEntry());
    // The stored user first: the start waits for it alone, and needs no read where the key store
    // has already said that it holds nobody. An entry that is read proves the key store works;
    // without one it is still open whether the store could keep a sign-in (a locked keyring reads
    // as empty too), which a test entry tells when a user is first to be kept.
    if (!m_note.saysNobody()) {
        const qint64 writes = m_note.writes();
        const KeyStoreAnswer stored = co_await readKeyStore(keyStoreEntry());
        if (gone(self))
            co_return;
        if (stored.status == KeyStore::Status::Ok) {
            m_keyStoreAvailable = true;
            co_await restoreStoredUser(stored.data);
            if (gone(self))
                co_return;
        } else if (stored.status == KeyStore::Status::NotFound) {
            // Only where no user was ever kept: after a kept user, finding nothing at a start is
            // no proof (a locked keyring whose unlock prompt was dismissed reads as empty), so the
            // next start asks again. A sign-out's removal notes "nobody" in the usual course.
            if (writes == 0)
                m_note.recordNobody(writes);
        } else {
            m_readFailure = stored.errorString;
        }
    }
    m_phase = Phase::Ready;
    sendState();
    for (auto &waiter : std::exchange(m_readyWaiters, {}))
        waiter.complete(true);
}

QCoro::Task<> FirebaseAuthPlugin::probeKeyStore()
{
    QPointer self(this);
    m_probing = true;
    // The key store offers no availability check: a test entry tells.
    const KeyStoreAnswer probe = co_await writeKeyStore(kProbeEntry, QByteArrayLiteral("probe"));
    if (gone(self))
        co_return;
    m_keyStoreAvailable = probe.status == KeyStore::Status::Ok;
    if (*m_keyStoreAvailable) {
        co_await deleteKeyStore(kProbeEntry);
        if (gone(self))
            co_return;
        if (!m_readFailure.isEmpty())
            qCWarning(lcFirebaseAuth).noquote() << "The stored user could not be read:" << m_readFailure;
    } else {
        qCInfo(lcFirebaseAuth).noquote() << "The key store is not available (" + probe.errorString
                                                + "): a sign-in lasts for this run only";
    }
    m_probing = false;
    for (auto &waiter : std::exchange(m_probeWaiters, {}))
        waiter.complete(true);
}

QCoro::Task<> FirebaseAuthPlugin::restoreStoredUser(QByteArray stored)
{
    QPointer self(this);
    const json entry = json::parse(stored.begin(), stored.end(), nullptr, false);
    const QString uid = text(entry, "uid");
    const QString refreshToken = text(entry, "refreshToken");
    if (uid.isEmpty() || refreshToken.isEmpty() || text(entry, "emulatorHost") != m_emulatorHost) {
        // Unreadable, or a user of other endpoints (the emulator against the service): not ours to renew.
        qCInfo(lcFirebaseAuth) << "The stored user does not belong to these endpoints; it is dropped";
        co_await syncKeyStore();
        co_return;
    }

    Session session;
    session.uid = uid;
    session.refreshToken = refreshToken;
    session.user.uid = uid;
    setSession(std::move(session), false);
    // A user that the service no longer accepts is signed out by the renewal; after other failures
    // (no network) the user stays and the next getIdToken tries again.
    if (const Failure failure = co_await refreshIdToken()) {
        if (!gone(self) && m_session)
            qCInfo(lcFirebaseAuth).noquote() << "The stored user could not be renewed for now:" << failure->code;
        co_return;
    }
    if (gone(self) || !m_session)
        co_return;
    const quint64 generation = m_generation;
    const RestAnswer account = co_await lookup(m_session->idToken);
    if (gone(self) || generation != m_generation)
        co_return;
    if (account.failure) {
        if (isUserGone(account.failure->code)) {
            setSession(std::nullopt, true);
            co_await syncKeyStore();
        }
        co_return;
    }
    m_session->user = userFromAccount(account.body, uid);
    qCInfo(lcFirebaseAuth) << "Restored the signed-in user";
}

// ---- tokens

QCoro::Task<FirebaseAuthPlugin::Failure> FirebaseAuthPlugin::refreshIdToken()
{
    QPointer self(this);
    if (m_refreshing) {
        // One renewal at a time; later callers share its outcome.
        Completer<Failure> shared;
        m_refreshWaiters.push_back(shared);
        co_return co_await shared;
    }
    if (!m_session)
        co_return std::nullopt;
    m_refreshing = true;
    const quint64 generation = m_generation;
    const QByteArray form = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(m_session->refreshToken);
    const RestAnswer answer = co_await post(Endpoint::Token, form);
    if (gone(self))
        co_return appDeleted();

    Failure outcome = answer.failure;
    // A sign-in or sign-out meanwhile replaced the user: the answer is about a user no longer here.
    if (generation == m_generation && m_session) {
        if (outcome) {
            if (isUserGone(outcome->code)) {
                qCInfo(lcFirebaseAuth).noquote() << "The service no longer accepts the user (" + outcome->code
                                                        + "): signed out";
                setSession(std::nullopt, true);
                co_await syncKeyStore();
                if (gone(self))
                    co_return outcome;
            }
        } else if (const auto grant = readGrant(answer.body, "id_token", "refresh_token", "expires_in")) {
            const bool rotated = grant->refreshToken != m_session->refreshToken;
            m_session->idToken = grant->idToken;
            m_session->refreshToken = grant->refreshToken;
            m_session->idTokenExpiry = grant->expiry;
            if (rotated) {
                co_await syncKeyStore();
                if (gone(self))
                    co_return outcome;
            }
        } else {
            outcome = authError(firebase_auth::kInternalError, QStringLiteral("The renewal answer lacks its tokens"));
        }
    }
    m_refreshing = false;
    for (auto &waiter : std::exchange(m_refreshWaiters, {}))
        waiter.complete(outcome);
    co_return outcome;
}

QCoro::Task<FirebaseAuthPlugin::RestAnswer> FirebaseAuthPlugin::lookup(QString idToken)
{
    json request = json::object();
    request["idToken"] = idToken.toStdString();
    co_return co_await post(Endpoint::Lookup, QByteArray::fromStdString(request.dump()));
}

QUrl FirebaseAuthPlugin::endpointUrl(Endpoint endpoint) const
{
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
    url.setQuery(QByteArrayLiteral("key=") + QUrl::toPercentEncoding(m_app.apiKey));
    return url;
}

QNetworkAccessManager &FirebaseAuthPlugin::network()
{
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *m_network;
}

QCoro::Task<FirebaseAuthPlugin::RestAnswer> FirebaseAuthPlugin::post(Endpoint endpoint, QByteArray body)
{
    QPointer self(this);
    QNetworkRequest request(endpointUrl(endpoint));
    request.setHeader(QNetworkRequest::ContentTypeHeader, endpoint == Endpoint::Token
                          ? QByteArrayLiteral("application/x-www-form-urlencoded")
                          : QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    // Identify the app for keys that are restricted to it.
    request.setRawHeader("X-Ios-Bundle-Identifier", m_app.bundleId.toUtf8());
    request.setRawHeader("X-Firebase-GMPID", m_app.appId.toUtf8());
    request.setTransferTimeout(int(m_options.transferTimeout.count()));
    QNetworkReply *reply = network().post(request, body);
    m_inFlight.append(reply);
    co_await reply;
    if (gone(self))
        co_return RestAnswer{{}, appDeleted()};
    m_inFlight.removeAll(reply);
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
            ? QStringLiteral("no answer in time")
            : QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error()));
        co_return RestAnswer{{}, authError(firebase_auth::kNetworkRequestFailed,
                                           QStringLiteral("The authentication service could not be reached (%1)").arg(reason))};
    }
    const QByteArray bytes = reply->isOpen() ? reply->readAll() : QByteArray();
    json parsed = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    const int code = status.toInt();
    if (code == 200 && parsed.is_object())
        co_return RestAnswer{std::move(parsed), std::nullopt};
    if (parsed.is_object() && parsed.contains("error")) {
        const QString message = text(parsed["error"], "message");
        if (!message.isEmpty())
            co_return RestAnswer{{}, errorFromServiceMessage(message)};
    }
    co_return RestAnswer{{}, authError(firebase_auth::kInternalError,
                                       QStringLiteral("The authentication service answered with status %1").arg(code))};
}

// ---- state

void FirebaseAuthPlugin::setSession(std::optional<Session> session, bool announce)
{
    const bool hadUser = m_session.has_value();
    m_session = std::move(session);
    ++m_generation;
    if (announce && (hadUser || m_session))
        sendState();
}

void FirebaseAuthPlugin::sendState()
{
    if (m_phase == Phase::Ready && m_sink.isActive())
        m_sink.success(m_session ? QCborValue(m_session->user.toCbor()) : QCborValue(nullptr));
}

QString FirebaseAuthPlugin::keyStoreEntry() const { return QStringLiteral("firebase_auth/") + m_app.projectId; }

QString FirebaseAuthPlugin::noteFolder() const
{
    if (!m_options.noteFolder.isEmpty())
        return m_options.noteFolder;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    // The service's name as one folder name.
    QString name = m_options.keyStoreService;
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    return QDir(data).filePath(name);
}

KeyStore *FirebaseAuthPlugin::keyStore() const
{
    return m_options.keyStore ? m_options.keyStore : KeyStore::platform();
}

QCoro::Task<KeyStore::Answer> FirebaseAuthPlugin::readKeyStore(QString key)
{
    const QString service = m_options.keyStoreService;
    co_return co_await keyStoreOperation(keyStore(), [&](KeyStore &store, KeyStore::Done done) {
        store.read(service, key, std::move(done));
    });
}

QCoro::Task<KeyStore::Answer> FirebaseAuthPlugin::writeKeyStore(QString key, QByteArray data)
{
    const QString service = m_options.keyStoreService;
    co_return co_await keyStoreOperation(keyStore(), [&](KeyStore &store, KeyStore::Done done) {
        store.write(service, key, data, std::move(done));
    });
}

QCoro::Task<KeyStore::Answer> FirebaseAuthPlugin::deleteKeyStore(QString key)
{
    const QString service = m_options.keyStoreService;
    co_return co_await keyStoreOperation(keyStore(), [&](KeyStore &store, KeyStore::Done done) {
        store.remove(service, key, std::move(done));
    });
}

QCoro::Task<> FirebaseAuthPlugin::syncKeyStore()
{
    QPointer self(this);
    // Nobody to keep and nobody stored: nothing to remove.
    if (!m_session && m_note.saysNobody())
        co_return;
    if (!m_keyStoreAvailable.has_value()) {
        // Whether the key store can keep anything is not known yet: the first sync tests it.
        if (!m_probing)
            probeKeyStore();
        if (m_probing) {
            Completer<bool> probed;
            m_probeWaiters.push_back(probed);
            if (!co_await probed || gone(self))
                co_return;
        }
    }
    if (!m_keyStoreAvailable.value_or(false))
        co_return;
    Completer<bool> done;
    m_syncWaiters.push_back(done);
    if (!m_syncing)
        runKeyStoreSync();
    co_await done;
}

QCoro::Task<> FirebaseAuthPlugin::runKeyStoreSync()
{
    QPointer self(this);
    m_syncing = true;
    while (!m_syncWaiters.empty()) {
        auto waiters = std::exchange(m_syncWaiters, {});
        const bool keep = m_session.has_value();
        KeyStoreAnswer answer;
        if (keep) {
            json entry = json::object();
            entry["uid"] = m_session->uid.toStdString();
            entry["refreshToken"] = m_session->refreshToken.toStdString();
            entry["emulatorHost"] = m_emulatorHost.toStdString();
            // The note stops saying "nobody" before the write starts, and again once it has ended
            // (another program may have noted "nobody" from an answer given before this write).
            if (!m_note.markWrite())
                qCWarning(lcFirebaseAuth) << "The note beside the key store cannot be changed:"
                                          << "the user may not be restored at the next start";
            answer = co_await writeKeyStore(keyStoreEntry(), QByteArray::fromStdString(entry.dump()));
            if (!gone(self))
                m_note.markWrite();
        } else {
            const qint64 writes = m_note.writes();
            answer = co_await deleteKeyStore(keyStoreEntry());
            if (!gone(self) && answer.status != KeyStore::Status::Failed)
                m_note.recordNobody(writes);
        }
        const bool closing = gone(self);
        if (!closing && answer.status != KeyStore::Status::Ok && !(answer.status == KeyStore::Status::NotFound && !keep))
            qCWarning(lcFirebaseAuth).noquote() << (keep ? "The user could not be kept in the key store:"
                                                         : "The stored user could not be removed:")
                                                << answer.errorString;
        for (auto &waiter : waiters)
            waiter.complete(!closing);
        if (closing || gone(self))
            co_return;
    }
    m_syncing = false;
}
