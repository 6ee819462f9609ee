// The bridge's start against a key store whose answers the test hands out one at a time: the
// start waits for the read of the stored user alone; without a stored user the key store is tested
// afterwards, and a sign-in made meanwhile is kept only where that test succeeded.
#include "auth_bridge_fixture.h"

#include <tk/platform/key_store.h>

#include <deque>
#include <map>

namespace {

using Status = tk::KeyStore::Status;

// An in-memory key store that answers nothing until told to.
class HeldKeyStore final : public tk::KeyStore {
public:
    QStringList log;                  // "read <key>", "write <key>", "delete <key>", in order
    std::map<QString, QByteArray> entries;
    Status writeStatus = Status::Ok; // what every write answers

    void read(const QString &, const QString &key, Done done) override
    {
        log << QStringLiteral("read ") + key;
        m_held.push_back([this, key, done = std::move(done)] {
            const auto it = entries.find(key);
            done(it == entries.end() ? Answer{Status::NotFound, QStringLiteral("no entry"), {}} : Answer{Status::Ok, {}, it->second});
        });
    }
    void write(const QString &, const QString &key, const QByteArray &data, Done done) override
    {
        log << QStringLiteral("write ") + key;
        m_held.push_back([this, key, data, done = std::move(done)] {
            if (writeStatus == Status::Ok)
                entries[key] = data;
            done(Answer{writeStatus, writeStatus == Status::Ok ? QString() : QStringLiteral("locked"), {}});
        });
    }
    void remove(const QString &, const QString &key, Done done) override
    {
        log << QStringLiteral("delete ") + key;
        m_held.push_back([this, key, done = std::move(done)] {
            const bool found = entries.erase(key) > 0;
            done(Answer{found ? Status::Ok : Status::NotFound, {}, {}});
        });
    }

    qsizetype waiting() const { return qsizetype(m_held.size()); }
    // Answers the oldest operation still waiting.
    void answerNext()
    {
        QVERIFY(!m_held.empty());
        auto answer = std::move(m_held.front());
        m_held.pop_front();
        answer();
    }

private:
    std::deque<std::function<void()>> m_held;
};

// Answers the key store's operations as they come until `done` holds; false after 10 s.
bool answerUntil(HeldKeyStore &store, const std::function<bool()> &done)
{
    return QTest::qWaitFor([&] {
        if (store.waiting() > 0)
            store.answerNext();
        return done();
    }, 10000);
}

// Starts `run` as the application starts the bridge, without waiting for a state.
void startOn(BridgeRun &run, const QString &host)
{
    QVERIFY(QCoro::waitFor(tk::FirebaseApp::initializeApp(run.messenger, testAppOptions())).ok());
    QVERIFY(QCoro::waitFor(run.auth->useEmulator(host)).ok());
    run.auth->authStateChanges(&run.context, [&run](const std::optional<tk::FirebaseUser> &user) { run.states << user; });
}

using SignIn = std::optional<tk::FirebaseResult<tk::FirebaseUser>>;

void signInLater(BridgeRun &run, SignIn &out)
{
    [](tk::FirebaseAuth &auth, SignIn &result) -> QCoro::Task<> {
        result = co_await auth.signInWithCustomToken(QrvAuthFake::customToken(QStringLiteral("staff-1")));
    }(*run.auth, out);
}

const QString kEntry = QStringLiteral("firebase_auth/") + testAppOptions().projectId;
const QString kProbe = QStringLiteral("key-store-probe");

} // namespace

class TestFirebaseAuthHeldKeyStore : public QObject {
    Q_OBJECT
private slots:
    void withNobodyStoredTheStartWaitsForTheReadAlone_data()
    {
        QTest::addColumn<Status>("writes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("key store works") << Status::Ok << true;
        QTest::newRow("key store refuses writes") << Status::Failed << false;
    }
    void withNobodyStoredTheStartWaitsForTheReadAlone()
    {
        QFETCH(Status, writes);
        QFETCH(bool, kept);
        QrvAuthFake fake(testAppOptions().projectId);
        fake.setApiKey(QStringLiteral("test-api-key"));
        const QString host = fake.listen();
        QVERIFY(!host.isEmpty());
        HeldKeyStore store;
        store.writeStatus = writes;
        FirebaseAuthPlugin::Options options = testPluginOptions();
        options.keyStore = &store;
        BridgeRun run(options);
        startOn(run, host);
        deliverMessages();
        QCOMPARE(store.log, QStringList{"read " + kEntry});
        QVERIFY(run.states.isEmpty());

        // Nobody stored: "nobody signed in" comes with the read's answer, before the key store is tested.
        store.answerNext();
        QTRY_COMPARE(run.states.size(), 1);
        QVERIFY(!run.states.first());
        QCOMPARE(store.log, (QStringList{"read " + kEntry, "write " + kProbe}));

        // A sign-in while the test is unanswered is answered once its user has been dealt with.
        SignIn signedIn;
        signInLater(run, signedIn);
        QTRY_COMPARE(run.lastUid(), QStringLiteral("staff-1"));
        deliverMessages();
        QVERIFY(!signedIn);
        QCOMPARE(store.waiting(), 1);
        QVERIFY(answerUntil(store, [&] { return signedIn.has_value(); }));
        QVERIFY(signedIn->ok());
        QCOMPARE(store.log.last(), kept ? "write " + kEntry : "write " + kProbe);
        QCOMPARE(store.entries.contains(kEntry), kept);
        QVERIFY(!store.entries.contains(kProbe));
    }

    void aStoredUserIsRestoredWithoutTestingTheKeyStore()
    {
        QrvAuthFake fake(testAppOptions().projectId);
        fake.setApiKey(QStringLiteral("test-api-key"));
        const QString host = fake.listen();
        QVERIFY(!host.isEmpty());
        HeldKeyStore store;
        FirebaseAuthPlugin::Options options = testPluginOptions();
        options.keyStore = &store;
        {
            // An earlier run signed the member in.
            BridgeRun earlier(options);
            startOn(earlier, host);
            SignIn signedIn;
            signInLater(earlier, signedIn);
            QVERIFY(answerUntil(store, [&] { return signedIn.has_value(); }));
            QVERIFY(signedIn->ok());
        }
        QVERIFY(store.entries.contains(kEntry));
        store.log.clear();

        BridgeRun run(options);
        startOn(run, host);
        QVERIFY(answerUntil(store, [&] { return !run.states.isEmpty(); }));
        QCOMPARE(run.lastUid(), QStringLiteral("staff-1"));
        QCOMPARE(store.log.first(), "read " + kEntry);
        QVERIFY(!store.log.contains("write " + kProbe));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestFirebaseAuthHeldKeyStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firebase_auth_held_key_store.moc"
