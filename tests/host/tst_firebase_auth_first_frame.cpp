// The authentication bridge as the host registers it: it leaves the key store alone until the
// engine's first frame, and a query that comes earlier is answered after that frame with the user
// that an earlier run left in the key store, never with "nobody".
#include "auth_bridge_fixture.h"

#include <tk/engine.h>
#include <tk/platform/key_store.h>

#include <QApplication>
#include <QWidget>

namespace {

// The platform's key store, with a log of every operation asked of it.
class RecordingKeyStore final : public tk::KeyStore {
public:
    QStringList log;

    void read(const QString &service, const QString &key, Done done) override
    {
        log << QStringLiteral("read ") + key;
        tk::KeyStore::platform()->read(service, key, std::move(done));
    }
    void write(const QString &service, const QString &key, const QByteArray &data, Done done) override
    {
        log << QStringLiteral("write ") + key;
        tk::KeyStore::platform()->write(service, key, data, std::move(done));
    }
    void remove(const QString &service, const QString &key, Done done) override
    {
        log << QStringLiteral("delete ") + key;
        tk::KeyStore::platform()->remove(service, key, std::move(done));
    }
};

} // namespace

class TestFirebaseAuthFirstFrame : public QObject {
    Q_OBJECT
private slots:
    void queriesBeforeTheFirstFrameGetTheRestoredUserAfterIt()
    {
        const QString project = testAppOptions().projectId;
        QVERIFY(forgetStoredEntry(project));
        QrvAuthFake fake(project);
        fake.setApiKey(QStringLiteral("test-api-key"));
        const QString host = fake.listen();
        QVERIFY(!host.isEmpty());
        {
            // An earlier run signed the member in.
            BridgeRun earlier;
            QVERIFY(earlier.start(host));
            QVERIFY(QCoro::waitFor(earlier.auth->signInWithCustomToken(QrvAuthFake::customToken(QStringLiteral("staff-1")))).ok());
        }

        QWidget view;
        view.resize(320, 200);
        tk::Engine engine(&view);
        FirebaseCorePlugin core(engine.messenger());
        RecordingKeyStore store;
        FirebaseAuthPlugin::Options options = testPluginOptions();
        options.keyStore = &store;
        FirebaseAuthPlugin bridge(engine.messenger(), options);
        bridge.startAfterFirstFrameOf(engine);

        // Start-up as the application runs it: the app, the emulator, the state stream; then a
        // query, all before anything is drawn.
        tk::FirebaseAuth auth(engine.messenger());
        QVERIFY(QCoro::waitFor(tk::FirebaseApp::initializeApp(engine.messenger(), testAppOptions())).ok());
        QVERIFY(QCoro::waitFor(auth.useEmulator(host)).ok());
        QList<std::optional<tk::FirebaseUser>> states;
        auth.authStateChanges(&view, [&states](const std::optional<tk::FirebaseUser> &user) { states << user; });
        std::optional<tk::FirebaseResult<std::optional<tk::FirebaseUser>>> current;
        [](tk::FirebaseAuth &a, auto &out) -> QCoro::Task<> { out = co_await a.currentUser(); }(auth, current);
        deliverMessages();
        QCOMPARE(store.log, QStringList());
        QVERIFY(!current);
        QVERIFY(states.isEmpty());
        QCOMPARE(fake.requestCount(QrvAuthFake::Endpoint::Token), 0);

        // The first frame: the stored user is read and renewed, and only then does the query
        // answer; an entry that could be read needs no test of the key store.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY_WITH_TIMEOUT(current.has_value(), 10000);
        QVERIFY(current->ok());
        QVERIFY(current->value().has_value());
        QCOMPARE(current->value()->uid, QStringLiteral("staff-1"));
        const QString entry = QStringLiteral("firebase_auth/") + project;
        QCOMPARE(store.log.first(), "read " + entry);
        QVERIFY(!store.log.contains(QStringLiteral("write key-store-probe")));
        QCOMPARE(fake.requestCount(QrvAuthFake::Endpoint::Token), 1);
        QTRY_VERIFY(!states.isEmpty());
        QCOMPARE(states.last()->uid, QStringLiteral("staff-1"));
        QVERIFY(forgetStoredEntry(project));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestFirebaseAuthFirstFrame test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_firebase_auth_first_frame.moc"
