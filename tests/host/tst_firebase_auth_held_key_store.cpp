// The bridge's start against a key store whose answers the test hands out one at a time: the
// start waits for the read of the stored user alone, and asks nothing at all once the key store
// has said that it holds nobody and no user has been written since; whether the key store can
// keep a sign-in is tested when the first user is to be kept, and a write or removal that fails,
// is cut short or races another run's never makes a later start miss a stored user.
#include "auth_bridge_fixture.h"
#include "held_key_store.h"

#include <QTemporaryDir>

namespace {

// Answers the key store's operations as they come, leaving the oldest `skip` waiting, until `done`
// holds; false after 10 s.
bool answerUntil(HeldKeyStore &store, const std::function<bool()> &done, qsizetype skip = 0)
{
    return QTest::qWaitFor([&] {
        if (store.waiting() > skip)
            store.answer(skip);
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

using Result = std::optional<tk::FirebaseResult<void>>;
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

    std::unique_ptr<QrvAuthFake> fake;
    QString host;
    std::unique_ptr<HeldKeyStore> store;
    std::unique_ptr<QTemporaryDir> notes;

    FirebaseAuthPlugin::Options options() const
    {
        FirebaseAuthPlugin::Options options = testPluginOptions();
        options.keyStore = store.get();
        options.noteFolder = notes->path();
        return options;
    }

    // A run whose start read the key store and found nobody.
    std::unique_ptr<BridgeRun> startWithNobodyStored()
    {
        auto run = std::make_unique<BridgeRun>(options());
        startOn(*run, host);
        if (!answerUntil(*store, [&] { return !run->states.isEmpty(); }))
            return nullptr;
        return run;
    }

    // Signs staff-1 in on `run`, answering every key-store operation; true when it succeeded.
    bool signInAnswering(BridgeRun &run)
    {
        SignIn signedIn;
        signInLater(run, signedIn);
        return answerUntil(*store, [&] { return signedIn.has_value(); }) && signedIn->ok();
    }

private slots:
    void init()
    {
        fake = std::make_unique<QrvAuthFake>(testAppOptions().projectId);
        fake->setApiKey(QStringLiteral("test-api-key"));
        host = fake->listen();
        QVERIFY(!host.isEmpty());
        store = std::make_unique<HeldKeyStore>();
        notes = std::make_unique<QTemporaryDir>();
        QVERIFY(notes->isValid());
    }

    void cleanup()
    {
        // Nothing stays suspended on an answer that never comes.
        while (store->waiting() > 0)
            store->answer();
        deliverMessages();
    }

    void onceTheKeyStoreSaidNobodyTheStartAsksNothing_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("key store works") << true;
        QTest::newRow("key store refuses writes") << false;
    }
    void onceTheKeyStoreSaidNobodyTheStartAsksNothing()
    {
        QFETCH(bool, writable);
        if (!writable)
            store->refusedWrites = {kProbe, kEntry};
        {
            // Nobody noted yet: the start waits for the read, and "nobody" comes with its answer;
            // the key store is not tested.
            BridgeRun first(options());
            startOn(first, host);
            deliverMessages();
            QCOMPARE(store->log, QStringList{"read " + kEntry});
            QVERIFY(first.states.isEmpty());
            store->answer();
            QTRY_COMPARE(first.states.size(), 1);
            QVERIFY(!first.states.first());
            deliverMessages();
            QCOMPARE(store->log, QStringList{"read " + kEntry});
        }
        store->log.clear();

        // The next start reports nobody without asking, and so does a sign-out.
        BridgeRun run(options());
        startOn(run, host);
        QTRY_COMPARE(run.states.size(), 1);
        QVERIFY(!run.states.first());
        QVERIFY(QCoro::waitFor(run.auth->signOut()).ok());
        QCOMPARE(store->log, QStringList());

        // The first sign-in tests the key store, and keeps the user only where that worked.
        SignIn signedIn;
        signInLater(run, signedIn);
        QTRY_COMPARE(run.lastUid(), QStringLiteral("staff-1"));
        deliverMessages();
        QVERIFY(!signedIn);
        QCOMPARE(store->log, QStringList{"write " + kProbe});
        QVERIFY(answerUntil(*store, [&] { return signedIn.has_value(); }));
        QVERIFY(signedIn->ok());
        QCOMPARE(store->log.last(), writable ? "write " + kEntry : "write " + kProbe);
        QCOMPARE(store->entries.contains(kEntry), writable);
        QVERIFY(!store->entries.contains(kProbe));
        store->log.clear();

        // A later start asks again, and restores the kept user.
        BridgeRun later(options());
        startOn(later, host);
        QVERIFY(answerUntil(*store, [&] { return !later.states.isEmpty(); }));
        QCOMPARE(store->log, writable ? QStringList{"read " + kEntry} : QStringList());
        QCOMPARE(later.lastUid(), writable ? QStringLiteral("staff-1") : QString());
    }

    void aStoredUserIsRestoredWithoutTestingTheKeyStore()
    {
        {
            // An earlier run signed the member in.
            auto earlier = startWithNobodyStored();
            QVERIFY(earlier);
            QVERIFY(signInAnswering(*earlier));
        }
        QVERIFY(store->entries.contains(kEntry));
        store->log.clear();

        BridgeRun run(options());
        startOn(run, host);
        QVERIFY(answerUntil(*store, [&] { return !run.states.isEmpty(); }));
        QCOMPARE(run.lastUid(), QStringLiteral("staff-1"));
        QCOMPARE(store->log, QStringList{"read " + kEntry});
    }

    void aWriteThatFailsOrIsCutShortLeavesTheNextStartReading_data()
    {
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<QString>("restored");
        QTest::newRow("write fails") << false << QString();
        // The program ends while the write is on its way; the key store still carries it out.
        QTest::newRow("program ends during the write") << true << QStringLiteral("staff-1");
    }
    void aWriteThatFailsOrIsCutShortLeavesTheNextStartReading()
    {
        QFETCH(bool, cutShort);
        QFETCH(QString, restored);
        SignIn signedIn;
        {
            auto run = startWithNobodyStored();
            QVERIFY(run);
            if (!cutShort)
                store->refusedWrites = {kEntry};
            signInLater(*run, signedIn);
            QVERIFY(answerUntil(*store, [&] { return store->log.last() == "write " + kEntry; }));
            if (cutShort) {
                run->plugin.reset();
                store->answer();
                deliverMessages();
            } else {
                QVERIFY(answerUntil(*store, [&] { return signedIn.has_value(); }));
                // The sign-in holds for this run all the same.
                QVERIFY(signedIn->ok());
            }
        }
        store->refusedWrites.clear();
        store->log.clear();

        BridgeRun next(options());
        startOn(next, host);
        QVERIFY(answerUntil(*store, [&] { return !next.states.isEmpty(); }));
        QCOMPARE(store->log, QStringList{"read " + kEntry});
        QCOMPARE(next.lastUid(), restored);
    }

    void signOutNotesNobodyOnceTheRemovalSucceeded_data()
    {
        QTest::addColumn<bool>("removable");
        QTest::newRow("removed") << true;
        QTest::newRow("removal fails") << false;
    }
    void signOutNotesNobodyOnceTheRemovalSucceeded()
    {
        QFETCH(bool, removable);
        {
            auto run = startWithNobodyStored();
            QVERIFY(run);
            QVERIFY(signInAnswering(*run));
            if (!removable)
                store->refusedRemovals = {kEntry};
            Result signedOut;
            [](tk::FirebaseAuth &auth, Result &out) -> QCoro::Task<> { out = co_await auth.signOut(); }(*run->auth, signedOut);
            QVERIFY(answerUntil(*store, [&] { return signedOut.has_value(); }));
            QVERIFY(signedOut->ok());
            QCOMPARE(store->log.last(), "delete " + kEntry);
        }
        store->refusedRemovals.clear();
        store->log.clear();

        // A removed user needs no read; one the key store kept is read and restored.
        BridgeRun next(options());
        startOn(next, host);
        QVERIFY(answerUntil(*store, [&] { return !next.states.isEmpty(); }));
        QCOMPARE(store->log, removable ? QStringList() : QStringList{"read " + kEntry});
        QCOMPARE(next.lastUid(), removable ? QString() : QStringLiteral("staff-1"));
    }

    void findingNothingAfterAUserWasKeptIsNoProof()
    {
        {
            auto earlier = startWithNobodyStored();
            QVERIFY(earlier);
            QVERIFY(signInAnswering(*earlier));
        }
        // The key store answers as a locked keyring whose unlock prompt was dismissed: no entry.
        const QByteArray kept = store->entries.at(kEntry);
        store->entries.erase(kEntry);
        for (int start = 0; start < 2; ++start) {
            store->log.clear();
            BridgeRun run(options());
            startOn(run, host);
            QVERIFY(answerUntil(*store, [&] { return !run.states.isEmpty(); }));
            QCOMPARE(store->log, QStringList{"read " + kEntry});
            QVERIFY(!run.states.first());
        }
        // Unlocked at the next start, the user is there again.
        store->entries[kEntry] = kept;
        BridgeRun run(options());
        startOn(run, host);
        QVERIFY(answerUntil(*store, [&] { return !run.states.isEmpty(); }));
        QCOMPARE(run.lastUid(), QStringLiteral("staff-1"));
    }

    void aSignInOfAnotherRunDuringAStartsReadIsNotLost()
    {
        // Two consoles start at once; the second one's read is answered only after the first one
        // has signed a member in: its "nobody" is older than that user.
        BridgeRun first(options());
        startOn(first, host);
        BridgeRun second(options());
        startOn(second, host);
        QTRY_COMPARE(store->waiting(), 2);
        store->answer(0);
        QTRY_COMPARE(first.states.size(), 1);
        SignIn signedIn;
        signInLater(first, signedIn);
        QVERIFY(answerUntil(*store, [&] { return signedIn.has_value(); }, 1));
        QVERIFY(signedIn->ok());
        QVERIFY(store->entries.contains(kEntry));
        store->answer(0);
        QTRY_COMPARE(second.states.size(), 1);
        QVERIFY(!second.states.first());
        store->log.clear();

        BridgeRun next(options());
        startOn(next, host);
        QVERIFY(answerUntil(*store, [&] { return !next.states.isEmpty(); }));
        QCOMPARE(store->log, QStringList{"read " + kEntry});
        QCOMPARE(next.lastUid(), QStringLiteral("staff-1"));
    }

    void aNoteReplacedAfterAWriteWasMarkedCountsForNothing()
    {
        // Another program notes "nobody" from an answer older than this program's write, and its
        // file lands just after the write was marked.
        StoredUserNote note(notes->path(), testPluginOptions().keyStoreService, kEntry);
        note.recordNobody(note.writes());
        QVERIFY(note.saysNobody());
        const QString path = QDir(notes->path()).filePath(QStringLiteral("stored-user.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray older = file.readAll();
        file.close();
        QVERIFY(note.markWrite());
        QVERIFY(!note.saysNobody());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(older);
        file.close();
        QVERIFY(!note.saysNobody());
        // Nor does a note of another entry or service count.
        note.recordNobody(note.writes());
        QVERIFY(note.saysNobody());
        QVERIFY(!StoredUserNote(notes->path(), testPluginOptions().keyStoreService, kEntry + "-other").saysNobody());
        QVERIFY(!StoredUserNote(notes->path(), QStringLiteral("other service"), kEntry).saysNobody());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestFirebaseAuthHeldKeyStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firebase_auth_held_key_store.moc"
