/*
 * Connects the application to the authentication bridge: operations go as calls over one method
 * channel, and the signed-in user is mirrored from a separate state stream. FirebaseUser converts
 * to and from the CBOR maps that the bridge exchanges. Every operation except useEmulator first
 * calls ensureListening, which subscribes to the stream once and starts seedState to ask for the
 * current user. Stream events, seedState and the successful answers of sign-in, sign-out and
 * currentUser all feed updateState, which keeps m_user and m_stateKnown and emits authStateChanged
 * only on a real change. Coroutines hold a QPointer because the object may be destroyed while a
 * call is awaited.
 */
#include "tk/platform/firebase_auth.h"

#include <QPointer>
#include <QUrl>

namespace tk {

namespace {

const QString kUid = QStringLiteral("uid");
const QString kEmail = QStringLiteral("email");
const QString kDisplayName = QStringLiteral("displayName");
const QString kPhoneNumber = QStringLiteral("phoneNumber");
const QString kPhotoUrl = QStringLiteral("photoURL");
const QString kEmailVerified = QStringLiteral("emailVerified");
const QString kIsAnonymous = QStringLiteral("isAnonymous");
const QString kCreationTime = QStringLiteral("creationTime");
const QString kLastSignInTime = QStringLiteral("lastSignInTime");

// Empty texts are left out of the map, so fromCbor reads them back as empty; e.g. a user without a
// phone number has no "phoneNumber" key at all.
void insertText(QCborMap &map, const QString &key, const QString &text)
{
    if (!text.isEmpty())
        map.insert(key, text);
}

// Times travel as milliseconds since the epoch; an invalid time is left out and reads back as
// invalid.
void insertTime(QCborMap &map, const QString &key, const QDateTime &time)
{
    if (time.isValid())
        map.insert(key, time.toMSecsSinceEpoch());
}

QDateTime readTime(const QCborMap &map, const QString &key)
{
    const QCborValue value = map.value(key);
    // Anything but an integer, including an absent key, gives an invalid QDateTime; valid times
    // come back in UTC.
    return value.isInteger() ? QDateTime::fromMSecsSinceEpoch(value.toInteger(), Qt::UTC) : QDateTime();
}

// Either the bridge's coded error under the plugin "firebase_auth", or "channel-error" with an
// empty plugin when no bridge answered.
FirebaseException authFailure(const MethodResult &result)
{
    return FirebaseException::fromResult(result, firebase_auth::kPlugin);
}

} // namespace

QCborMap FirebaseUser::toCbor() const
{
    // The uid and the two flags are always written; the optional fields below only when they are
    // known.
    QCborMap map{{kUid, uid}, {kEmailVerified, emailVerified}, {kIsAnonymous, isAnonymous}};
    insertText(map, kEmail, email);
    insertText(map, kDisplayName, displayName);
    insertText(map, kPhoneNumber, phoneNumber);
    insertText(map, kPhotoUrl, photoUrl);
    insertTime(map, kCreationTime, creationTime);
    insertTime(map, kLastSignInTime, lastSignInTime);
    return map;
}

std::optional<FirebaseUser> FirebaseUser::fromCbor(const QCborValue &value)
{
    if (!value.isMap())
        return std::nullopt;
    const QCborMap map = value.toMap();
    FirebaseUser user;
    user.uid = map.value(kUid).toString();
    // A missing or non-text uid reads as empty, and the whole value then counts as no user, just
    // as the bridge's null does.
    if (user.uid.isEmpty())
        return std::nullopt;
    user.email = map.value(kEmail).toString();
    user.displayName = map.value(kDisplayName).toString();
    user.phoneNumber = map.value(kPhoneNumber).toString();
    user.photoUrl = map.value(kPhotoUrl).toString();
    user.emailVerified = map.value(kEmailVerified).toBool();
    user.isAnonymous = map.value(kIsAnonymous).toBool();
    user.creationTime = readTime(map, kCreationTime);
    user.lastSignInTime = readTime(map, kLastSignInTime);
    return user;
}

FirebaseAuth::FirebaseAuth(BinaryMessenger &messenger, QObject *parent)
    : QObject(parent),
      m_channel(messenger, QString(firebase_auth::kChannel)),
      m_stateChannel(messenger, QString(firebase_auth::kStateChannel))
{
}

FirebaseAuth::~FirebaseAuth() = default;

void FirebaseAuth::ensureListening()
{
    // An active subscription means the stream is already joined; listening twice would deliver
    // every event twice.
    if (m_subscription.isActive())
        return;
    m_subscription = m_stateChannel.listen([this](const QCborValue &event) { updateState(FirebaseUser::fromCbor(event)); });
    // Started without being awaited: it runs up to its first co_await and finishes later, when the
    // bridge answers.
    seedState();
}

QCoro::Task<> FirebaseAuth::seedState()
{
    // The object may be destroyed while the call is awaited; the guard keeps the answer from
    // touching it then.
    QPointer self(this);
    const MethodResult answer = co_await m_channel.invokeMethod(QString(firebase_auth::kCurrentUser));
    // The stream and the answers come in the order the bridge sent them: a state that is known
    // already is at least as new as this answer.
    if (self && answer.isSuccess() && !self->m_stateKnown)
        self->updateState(FirebaseUser::fromCbor(answer.value()));
}

void FirebaseAuth::updateState(std::optional<FirebaseUser> user)
{
    // The first report always counts as a change, even when it is no user, so listeners learn that
    // the state is known. After that, users that compare equal field by field emit nothing, which
    // drops the second report when the stream and an operation's answer bring the same state.
    const bool changed = !m_stateKnown || user != m_user;
    m_stateKnown = true;
    m_user = std::move(user);
    if (changed)
        emit authStateChanged(m_user);
}

QMetaObject::Connection FirebaseAuth::authStateChanges(QObject *context,
                                                       std::function<void(const std::optional<FirebaseUser> &)> onChange)
{
    ensureListening();
    // The current state goes to the new listener before it is connected, so a listener added after
    // the first report still hears it; one added before hears the first report through the signal.
    if (m_stateKnown)
        onChange(m_user);
    // The connection ends when `context` is destroyed, and the functor runs in the thread of
    // `context`.
    return connect(this, &FirebaseAuth::authStateChanged, context, std::move(onChange));
}

QCoro::Task<FirebaseResult<void>> FirebaseAuth::useEmulator(QString hostAndPort)
{
    using Result = FirebaseResult<void>;
    // "host:port", where the host may be an IPv6 address in brackets.
    const QUrl url(QStringLiteral("http://") + hostAndPort.trimmed());
    // E.g. "localhost:9099" passes with port 9099, while "localhost" has no port (-1) and
    // "localhost:9099/x" has a path, so both fail here without any call to the bridge.
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0 || !url.path().isEmpty() || url.hasQuery()
        || !url.userInfo().isEmpty())
        co_return Result::failure({QString(firebase_auth::kPlugin), QString(firebase_auth::kInvalidArgument),
                                   QStringLiteral("The emulator address must have the form host:port")});
    QCborMap arguments;
    arguments.insert(QStringLiteral("host"), url.host());
    arguments.insert(QStringLiteral("port"), url.port());
    const MethodResult answer = co_await m_channel.invokeMethod(QString(firebase_auth::kUseEmulator), arguments);
    co_return answer.isSuccess() ? Result::success() : Result::failure(authFailure(answer));
}

QCoro::Task<FirebaseResult<FirebaseUser>> FirebaseAuth::signInWithCustomToken(QString token)
{
    using Result = FirebaseResult<FirebaseUser>;
    QPointer self(this);
    // Joining the stream here keeps the cache following later sign-outs too, not only this
    // sign-in.
    ensureListening();
    QCborMap arguments;
    arguments.insert(QStringLiteral("token"), token);
    const MethodResult answer = co_await m_channel.invokeMethod(QString(firebase_auth::kSignInWithCustomToken), arguments);
    if (!answer.isSuccess())
        co_return Result::failure(authFailure(answer));
    auto user = FirebaseUser::fromCbor(answer.value());
    // A successful answer without a user becomes an "internal-error" failure rather than a success
    // with no value.
    if (!user)
        co_return Result::failure({QString(firebase_auth::kPlugin), QString(firebase_auth::kInternalError),
                                   QStringLiteral("The bridge answered the sign-in without a user")});
    // The answer updates the cache at once, without waiting for the stream's report of the same
    // sign-in.
    if (self)
        self->updateState(user);
    co_return Result::success(*user);
}

QCoro::Task<FirebaseResult<void>> FirebaseAuth::signOut()
{
    using Result = FirebaseResult<void>;
    QPointer self(this);
    ensureListening();
    const MethodResult answer = co_await m_channel.invokeMethod(QString(firebase_auth::kSignOut));
    if (!answer.isSuccess())
        co_return Result::failure(authFailure(answer));
    // The cache becomes "nobody signed in" as soon as the bridge confirms, ahead of the stream's
    // report.
    if (self)
        self->updateState(std::nullopt);
    co_return Result::success();
}

QCoro::Task<FirebaseResult<std::optional<FirebaseUser>>> FirebaseAuth::currentUser()
{
    using Result = FirebaseResult<std::optional<FirebaseUser>>;
    QPointer self(this);
    ensureListening();
    const MethodResult answer = co_await m_channel.invokeMethod(QString(firebase_auth::kCurrentUser));
    if (!answer.isSuccess())
        co_return Result::failure(authFailure(answer));
    // Null, or a value without a uid, becomes std::nullopt: a successful "nobody signed in".
    auto user = FirebaseUser::fromCbor(answer.value());
    if (self)
        self->updateState(user);
    co_return Result::success(std::move(user));
}

QCoro::Task<FirebaseResult<std::optional<QString>>> FirebaseAuth::getIdToken(bool forceRefresh)
{
    using Result = FirebaseResult<std::optional<QString>>;
    ensureListening();
    QCborMap arguments;
    arguments.insert(QStringLiteral("forceRefresh"), forceRefresh);
    const MethodResult answer = co_await m_channel.invokeMethod(QString(firebase_auth::kGetIdToken), arguments);
    if (!answer.isSuccess())
        co_return Result::failure(authFailure(answer));
    // A text answer is the token; null or any other value is a success with std::nullopt.
    if (answer.value().isString())
        co_return Result::success(answer.value().toString());
    co_return Result::success(std::nullopt);
}

} // namespace tk
