#pragma once

#include "tk/export.h"

// moc cannot parse the C++20 headers that the coroutine library brings in; it needs none of them.
#ifndef Q_MOC_RUN
#include "tk/event_channel.h"
#include "tk/method_channel.h"
#include "tk/platform/firebase_core.h"
#endif

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace tk {

// The channels of the authentication bridge, which serves the default app of the core bridge.
//
//   "useEmulator"            {"host": text, "port": int}        ->  null   (before any other call)
//   "signInWithCustomToken"  {"token": text}                    ->  FirebaseUser
//   "signOut"                null                                ->  null
//   "currentUser"            null                                ->  FirebaseUser or null
//   "getIdToken"             {"forceRefresh": bool}             ->  text or null (nobody signed in)
//
// The stream "quorvin/firebase_auth/state" sends the signed-in user (or null) once the bridge knows
// it, then after every sign-in and sign-out, including a sign-out forced by the service.
// Errors carry the service's text codes ("invalid-custom-token", "user-disabled", …) or one of the
// bridge's own below.
namespace firebase_auth {
inline constexpr QLatin1String kChannel{"quorvin/firebase_auth"};
inline constexpr QLatin1String kStateChannel{"quorvin/firebase_auth/state"};
inline constexpr QLatin1String kUseEmulator{"useEmulator"};
inline constexpr QLatin1String kSignInWithCustomToken{"signInWithCustomToken"};
inline constexpr QLatin1String kSignOut{"signOut"};
inline constexpr QLatin1String kCurrentUser{"currentUser"};
inline constexpr QLatin1String kGetIdToken{"getIdToken"};
inline constexpr QLatin1String kPlugin{"firebase_auth"};

inline constexpr QLatin1String kNetworkRequestFailed{"network-request-failed"};
inline constexpr QLatin1String kInternalError{"internal-error"};
inline constexpr QLatin1String kInvalidArgument{"invalid-argument"};
inline constexpr QLatin1String kEmulatorConfigFailed{"emulator-config-failed"};
inline constexpr QLatin1String kAppDeleted{"app-deleted"};
} // namespace firebase_auth

// A user of the authentication service as the bridge reports it. Texts the service does not know
// are empty; times are invalid when unknown.
struct TK_EXPORT FirebaseUser {
    QString uid;
    QString email;
    QString displayName;
    QString phoneNumber;
    QString photoUrl;
    bool emailVerified = false;
    bool isAnonymous = false;
    QDateTime creationTime;
    QDateTime lastSignInTime;

    QCborMap toCbor() const;
    // Null, or anything without a uid, reads as no user.
    static std::optional<FirebaseUser> fromCbor(const QCborValue &value);

    bool operator==(const FirebaseUser &) const = default;
};

// The application's side of the authentication bridge (default app). Operations are answered by
// the bridge; the signed-in user is also kept here, up to date with the bridge's state stream, for
// code that must read it without waiting.
class TK_EXPORT FirebaseAuth : public QObject {
    Q_OBJECT
public:
    explicit FirebaseAuth(BinaryMessenger &messenger, QObject *parent = nullptr);
    ~FirebaseAuth() override;

    // Sends every later request to the authentication emulator at "host:port" instead of the
    // service. Call it before anything else.
    QCoro::Task<FirebaseResult<void>> useEmulator(QString hostAndPort);
    QCoro::Task<FirebaseResult<FirebaseUser>> signInWithCustomToken(QString token);
    QCoro::Task<FirebaseResult<void>> signOut();
    QCoro::Task<FirebaseResult<std::optional<FirebaseUser>>> currentUser();
    // The signed-in user's ID token, renewed first when it has expired (or when `forceRefresh`);
    // std::nullopt, without any request, when nobody is signed in.
    QCoro::Task<FirebaseResult<std::optional<QString>>> getIdToken(bool forceRefresh = false);

    // The user as the bridge last reported it: std::nullopt before its first report and whenever
    // nobody is signed in. isStateKnown() tells the two apart.
    const std::optional<FirebaseUser> &cachedCurrentUser() const { return m_user; }
    bool isStateKnown() const { return m_stateKnown; }

    // Calls `onChange` with the current state at once when it is known, then on every change,
    // while `context` lives (or until the connection is broken).
    QMetaObject::Connection authStateChanges(QObject *context,
                                             std::function<void(const std::optional<FirebaseUser> &)> onChange);

signals:
    void authStateChanged(const std::optional<tk::FirebaseUser> &user);

private:
    // The state stream is joined on the first operation other than useEmulator, so that the bridge
    // learns about the emulator before it restores a user.
    void ensureListening();
    // Asks for the state once: the stream's first report goes only to the first listener of the
    // bridge, and this client may not be it.
    QCoro::Task<> seedState();
    void updateState(std::optional<FirebaseUser> user);

    MethodChannel m_channel;
    EventChannel m_stateChannel;
    StreamSubscription m_subscription;
    std::optional<FirebaseUser> m_user;
    bool m_stateKnown = false;
};

} // namespace tk
