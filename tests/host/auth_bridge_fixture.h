#pragma once

// Shared by the authentication-bridge tests: one run of the bridges against the fake service.

#include "plugins/firebase_auth_plugin.h"
#include "plugins/firebase_core_plugin.h"

#include <auth_fake/auth_fake.h>
#include <tk/platform/firebase_auth.h>

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include <memory>

inline tk::FirebaseOptions testAppOptions()
{
    return {QStringLiteral("test-api-key"), QStringLiteral("1:1234:ios:abcd"), QStringLiteral("1234"),
            QStringLiteral("demo-quorvin-test"), QStringLiteral("demo-quorvin-test.example"),
            QStringLiteral("example.quorvin.net")};
}

inline FirebaseAuthPlugin::Options testPluginOptions(std::chrono::milliseconds transferTimeout = std::chrono::milliseconds(20000))
{
    FirebaseAuthPlugin::Options options;
    options.transferTimeout = transferTimeout;
    // Not the application's own entry, should the test ever run outside its private keyring.
    options.keyStoreService = QStringLiteral("Quorvin Net (tests)");
    return options;
}

// One run of the program as far as authentication goes: the two bridges on one messenger and the
// application's client, with every state the client saw. Destroying it is a restart.
struct BridgeRun {
    explicit BridgeRun(FirebaseAuthPlugin::Options options = testPluginOptions())
        : core(std::make_unique<FirebaseCorePlugin>(messenger)),
          plugin(std::make_unique<FirebaseAuthPlugin>(messenger, std::move(options))),
          auth(std::make_unique<tk::FirebaseAuth>(messenger))
    {
    }

    // Initialises the app, points the bridge at `emulatorHost` and follows the sign-in state, as
    // the application's start-up does; true once the first state has arrived.
    bool start(const QString &emulatorHost, const tk::FirebaseOptions &app = testAppOptions())
    {
        if (!QCoro::waitFor(tk::FirebaseApp::initializeApp(messenger, app)).ok())
            return false;
        if (!QCoro::waitFor(auth->useEmulator(emulatorHost)).ok())
            return false;
        auth->authStateChanges(&context, [this](const std::optional<tk::FirebaseUser> &user) { states << user; });
        return QTest::qWaitFor([this] { return !states.isEmpty(); }, 10000);
    }

    QString lastUid() const { return !states.isEmpty() && states.last() ? states.last()->uid : QString(); }

    tk::BinaryMessenger messenger;
    QObject context;
    std::unique_ptr<FirebaseCorePlugin> core;
    std::unique_ptr<FirebaseAuthPlugin> plugin;
    std::unique_ptr<tk::FirebaseAuth> auth;
    QList<std::optional<tk::FirebaseUser>> states;
};

// The bridge's key-store entry for the user of `projectId` (empty when there is none), and its removal.
inline QByteArray storedEntry(const QString &projectId)
{
    auto *read = new QKeychain::ReadPasswordJob(testPluginOptions().keyStoreService);
    read->setKey(QStringLiteral("firebase_auth/") + projectId);
    QByteArray data;
    QObject::connect(read, &QKeychain::Job::finished, [&data, read] { data = read->binaryData(); });
    QSignalSpy done(read, &QKeychain::Job::finished);
    read->start();
    return done.wait() ? data : QByteArray();
}

inline bool forgetStoredEntry(const QString &projectId)
{
    auto *forget = new QKeychain::DeletePasswordJob(testPluginOptions().keyStoreService);
    forget->setKey(QStringLiteral("firebase_auth/") + projectId);
    QSignalSpy done(forget, &QKeychain::Job::finished);
    forget->start();
    return done.wait();
}

// Lets the messages in flight be delivered, answered and delivered again, without waiting.
inline void deliverMessages()
{
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents();
}

// Every file under `root` whose bytes contain `needle`.
inline QStringList filesContaining(const QString &root, const QString &needle)
{
    QStringList found;
    const QByteArray bytes = needle.toUtf8();
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
            found << file.fileName();
    }
    return found;
}
