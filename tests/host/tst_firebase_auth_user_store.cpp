// The bridge's key-store entry alone, against a key store whose answers the test hands out: one
// test of the key store for the syncs that come before it is known, one write for the syncs that
// come while another is on its way, and closing.
#include "held_key_store.h"

#include "plugins/firebase_auth_user_store.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <optional>

namespace {

const QString kService = QStringLiteral("Quorvin Net (tests)");
const QString kProject = QStringLiteral("demo-quorvin-test");
const QString kEntry = QStringLiteral("firebase_auth/") + kProject;
const QString kProbe = QStringLiteral("key-store-probe");

QCoro::Task<> noteTheEnd(QCoro::Task<> task, bool *ended)
{
    co_await task;
    *ended = true;
}

QCoro::Task<> keepRead(QCoro::Task<std::optional<KeptUser>> task, std::optional<std::optional<KeptUser>> *out)
{
    *out = co_await task;
}

} // namespace

class TestFirebaseAuthUserStore : public QObject {
    Q_OBJECT

    std::unique_ptr<HeldKeyStore> held;
    std::unique_ptr<QTemporaryDir> notes;
    std::optional<KeptUser> current;
    std::unique_ptr<FirebaseAuthUserStore> store;

private slots:
    void init()
    {
        held = std::make_unique<HeldKeyStore>();
        notes = std::make_unique<QTemporaryDir>();
        QVERIFY(notes->isValid());
        current = std::nullopt;
        store = std::make_unique<FirebaseAuthUserStore>(FirebaseAuthUserStore::Options{held.get(), kService, notes->path()},
                                                        [this] { return current; });
        store->open(kProject);
    }

    void cleanup()
    {
        store.reset();
        while (held->waiting() > 0)
            held->answer();
    }

    void syncsShareOneTestAndTheNextWrite()
    {
        HeldKeyStore &keys = *held;
        current = KeptUser{QStringLiteral("staff-1"), QStringLiteral("refresh-1"), QString()};
        bool first = false, second = false, third = false;
        noteTheEnd(store->sync(), &first);
        noteTheEnd(store->sync(), &second);
        // One test of the key store for both.
        QCOMPARE(keys.log, QStringList{"write " + kProbe});
        keys.answer();
        QCOMPARE(keys.log.last(), "delete " + kProbe);
        keys.answer();
        QVERIFY(!keys.entries.contains(kProbe));

        // The first sync's write is on its way with the user as it was when it began; the user
        // changes, and a third sync comes meanwhile.
        QCOMPARE(keys.log.last(), "write " + kEntry);
        QVERIFY(keys.entries.at(kEntry).contains("staff-1"));
        current = KeptUser{QStringLiteral("staff-2"), QStringLiteral("refresh-2"), QString()};
        noteTheEnd(store->sync(), &third);
        keys.answer();
        QVERIFY(first);
        QVERIFY(!second && !third);
        // The two that waited share one write, of the user as it is now.
        QCOMPARE(keys.log.count("write " + kEntry), 2);
        QVERIFY(keys.entries.at(kEntry).contains("refresh-2"));
        keys.answer();
        QVERIFY(second && third);
        QCOMPARE(keys.waiting(), 0);

        // Nobody to keep: the entry goes, and from then on nothing needs asking.
        current = std::nullopt;
        bool removed = false;
        noteTheEnd(store->sync(), &removed);
        QCOMPARE(keys.log.last(), "delete " + kEntry);
        keys.answer();
        QVERIFY(removed);
        keys.log.clear();
        bool again = false;
        noteTheEnd(store->sync(), &again);
        std::optional<std::optional<KeptUser>> read;
        keepRead(store->read(), &read);
        QVERIFY(again);
        QVERIFY(read.has_value() && !read->has_value());
        QCOMPARE(keys.log, QStringList());
    }

    void closingEndsTheWaits()
    {
        HeldKeyStore &keys = *held;
        // An entry that can be read proves the key store: no test entry.
        keys.entries[kEntry] = R"({"uid":"staff-1","refreshToken":"refresh-1","emulatorHost":"127.0.0.1:9099"})";
        std::optional<std::optional<KeptUser>> read;
        keepRead(store->read(), &read);
        keys.answer();
        QVERIFY(read.has_value() && read->has_value());
        QCOMPARE((*read)->uid, QStringLiteral("staff-1"));
        QCOMPARE((*read)->refreshToken, QStringLiteral("refresh-1"));
        QCOMPARE((*read)->emulatorHost, QStringLiteral("127.0.0.1:9099"));

        current = KeptUser{QStringLiteral("staff-1"), QStringLiteral("refresh-2"), QStringLiteral("127.0.0.1:9099")};
        bool writing = false, next = false;
        noteTheEnd(store->sync(), &writing);
        noteTheEnd(store->sync(), &next);
        QCOMPARE(keys.log, (QStringList{"read " + kEntry, "write " + kEntry}));

        // The wait for the next write ends at once; the write on its way ends with its answer, and
        // nothing follows it.
        store->close();
        QVERIFY(next);
        QVERIFY(!writing);
        keys.answer();
        QVERIFY(writing);
        bool late = false;
        noteTheEnd(store->sync(), &late);
        QVERIFY(late);
        QCOMPARE(keys.log, (QStringList{"read " + kEntry, "write " + kEntry}));
        QCOMPARE(keys.waiting(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFirebaseAuthUserStore)
#include "tst_firebase_auth_user_store.moc"
