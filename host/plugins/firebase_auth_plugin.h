#pragma once

// moc cannot parse the C++20 headers that the coroutine library brings in; it needs none of them.
#ifndef Q_MOC_RUN
#include <tk/completer.h>
#include <tk/event_channel.h>
#include <tk/method_channel.h>
#include <tk/platform/firebase_auth.h>
#include <tk/platform/key_store.h>
#endif

#include "stored_user_note.h"

#include <QDateTime>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QNetworkReply;

namespace tk {
class Engine;
class PluginRegistrar;
} // namespace tk

// The authentication bridge: signs the default app's user in with a custom token through the
// service's REST API, keeps the user's ID token fresh, and keeps the user signed in across runs
// the way the service's own SDK does, with the refresh token in the platform key store.
//
// Without a usable key store the user stays signed in for the current run only. Tokens are never
// logged and never written anywhere but the key store.
//
// The bridge starts (reads the stored user from the key store and restores it) when the application
// follows the sign-in state, or at the first call that needs the user; every such call waits for
// the restore to finish, so nobody is told "nobody is signed in" while a stored user is still being
// restored. Where the key store has said that it holds nobody, and no user has been written to it
// since (StoredUserNote), the start does not ask it and reports at once. Registered with an engine,
// it leaves the key store alone until the engine has drawn its first frame: a query before then
// (the state stream's first report, the current user) is answered after it; only an action
// (sign-in, sign-out) starts the bridge sooner.
class FirebaseAuthPlugin : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Covers a connection that cannot be made and an answer that does not come.
        std::chrono::milliseconds transferTimeout{20000};
        // The key-store service under which the signed-in user is kept, one entry per project.
        QString keyStoreService = QStringLiteral("Quorvin Net");
        // Null: the platform's key store, loaded on first use.
        tk::KeyStore *keyStore = nullptr;
        // Where the bridge notes whether the key store may hold its user (no secret, no user in
        // it). Empty: a folder named after keyStoreService in the user's data folder, which every
        // program that keeps users under that service shares.
        QString noteFolder;
    };

    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

    explicit FirebaseAuthPlugin(tk::BinaryMessenger &messenger, QObject *parent = nullptr);
    FirebaseAuthPlugin(tk::BinaryMessenger &messenger, Options options, QObject *parent = nullptr);
    ~FirebaseAuthPlugin() override;

    // Holds the start back until `engine` has drawn its first frame (see above).
    void startAfterFirstFrameOf(tk::Engine &engine);

    // The service's text code for an error message of its REST API ("INVALID_CUSTOM_TOKEN : …").
    static tk::FirebaseException errorFromServiceMessage(const QString &message);

private:
    enum class Endpoint { SignInWithCustomToken, Lookup, Token };
    enum class Phase { Idle, Starting, Ready };
    using Failure = std::optional<tk::FirebaseException>;

    struct Session {
        QString uid;
        QString refreshToken;
        QString idToken;
        QDateTime idTokenExpiry; // invalid: no ID token yet
        tk::FirebaseUser user;
    };
    struct RestAnswer;

    QCoro::Task<tk::MethodResult> handle(tk::MethodCall call);
    tk::MethodResult useEmulator(const QCborValue &arguments);
    QCoro::Task<tk::MethodResult> signInWithCustomToken(QString token);
    QCoro::Task<tk::MethodResult> signOut();
    QCoro::Task<tk::MethodResult> getIdToken(bool forceRefresh);

    // Starting: the default app's options and the restore of a stored user. Whether the key store
    // can keep a sign-in is tested when a user is first to be kept in it.
    bool startIfPossible();
    // A query (the current user, its ID token) that comes before the first frame waits for it;
    // an action (sign-in, sign-out) starts the bridge at once.
    enum class Need { Query, Action };
    QCoro::Task<Failure> ensureStarted(Need need);
    QCoro::Task<> start();
    QCoro::Task<> restoreStoredUser(QByteArray stored);
    QCoro::Task<> probeKeyStore();

    QCoro::Task<Failure> refreshIdToken();
    QCoro::Task<RestAnswer> lookup(QString idToken);
    QCoro::Task<RestAnswer> post(Endpoint endpoint, QByteArray body);
    QUrl endpointUrl(Endpoint endpoint) const;

    void setSession(std::optional<Session> session, bool announce);
    void sendState();
    // Brings the key store in line with the session as it is when the write runs; completes once a
    // write that started after the call has finished.
    QCoro::Task<> syncKeyStore();
    QCoro::Task<> runKeyStoreSync();
    QString keyStoreEntry() const;
    QString noteFolder() const;
    tk::KeyStore *keyStore() const;
    QCoro::Task<tk::KeyStore::Answer> readKeyStore(QString key);
    QCoro::Task<tk::KeyStore::Answer> writeKeyStore(QString key, QByteArray data);
    QCoro::Task<tk::KeyStore::Answer> deleteKeyStore(QString key);

    static bool gone(const QPointer<FirebaseAuthPlugin> &self) { return !self || self->m_closing; }

    Options m_options;
    QPointer<tk::BinaryMessenger> m_messenger;
    tk::MethodChannel m_channel;
    tk::EventChannel m_stateChannel;
    tk::EventSink m_sink;
    // Made with the first request: a start with nobody signed in never needs one, and the first
    // frame does not wait for it.
    QNetworkAccessManager &network();
    std::unique_ptr<QNetworkAccessManager> m_network;
    QList<QPointer<QNetworkReply>> m_inFlight;

    QString m_emulatorHost; // "host:port"; empty: the service itself
    tk::FirebaseOptions m_app;
    Phase m_phase = Phase::Idle;
    bool m_waitForFirstFrame = false; // neither the state stream nor a query starts the bridge yet
    std::vector<tk::Completer<bool>> m_firstFrameWaiters;
    std::vector<tk::Completer<bool>> m_readyWaiters;

    std::optional<Session> m_session;
    quint64 m_generation = 0; // changes whenever the session is replaced
    bool m_refreshing = false;
    std::vector<tk::Completer<Failure>> m_refreshWaiters;

    StoredUserNote m_note;
    std::optional<bool> m_keyStoreAvailable; // unknown until an entry is read or the key store is tested
    QString m_readFailure; // why the start's read failed; reported once the key store tests well
    bool m_probing = false;
    std::vector<tk::Completer<bool>> m_probeWaiters;
    bool m_syncing = false;
    std::vector<tk::Completer<bool>> m_syncWaiters;

    bool m_closing = false;
};
