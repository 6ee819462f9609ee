#pragma once

// moc cannot parse the C++20 headers that the coroutine library brings in; it needs none of them.
#ifndef Q_MOC_RUN
#include "firebase_auth_rest.h"
#include "firebase_auth_session.h"
#include "firebase_auth_start_gate.h"
#include "firebase_auth_user_store.h"

#include <tk/event_channel.h>
#include <tk/method_channel.h>
#include <tk/platform/firebase_auth.h>
#include <tk/platform/key_store.h>
#endif

#include <QObject>
#include <QPointer>

#include <chrono>

namespace tk {
class Engine;
class PluginRegistrar;
} // namespace tk

// The authentication bridge: serves the channels of tk/platform/firebase_auth.h for the default
// app. It signs the user in with a custom token through the service's REST API
// (FirebaseAuthRest), keeps the user's ID token fresh (FirebaseAuthSession), and keeps the user
// signed in across runs the way the service's own SDK does, with the refresh token in the
// platform key store (FirebaseAuthUserStore). This class decodes the calls and encodes the answers.
//
// Without a usable key store the user stays signed in for the current run only. Tokens are never
// logged and never written anywhere but the key store.
//
// The bridge starts (reads the stored user from the key store and restores it) when the application
// follows the sign-in state, or at the first call that needs the user; every such call waits for
// the restore to finish (FirebaseAuthStartGate), so nobody is told "nobody is signed in" while a
// stored user is still being restored. Where the key store has said that it holds nobody, and no
// user has been written to it since (StoredUserNote), the start does not ask it and reports at
// once. Registered with an engine, it leaves the key store alone until the engine has drawn its
// first frame: a query before then (the state stream's first report, the current user) is answered
// after it; only an action (sign-in, sign-out) starts the bridge sooner.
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

private:
    QCoro::Task<tk::MethodResult> handle(tk::MethodCall call);
    tk::MethodResult useEmulator(const QCborValue &arguments);
    // The start's first step: the default app's options, once the application has initialised it.
    bool prepareStart();
    // The signed-in user (or null) on the state stream, once the bridge has started.
    void sendState();

    QPointer<tk::BinaryMessenger> m_messenger;
    tk::MethodChannel m_channel;
    tk::EventChannel m_stateChannel;
    tk::EventSink m_sink;

    FirebaseAuthRest m_rest;
    FirebaseAuthUserStore m_store;
    FirebaseAuthSession m_session;
    FirebaseAuthStartGate m_gate;
};
