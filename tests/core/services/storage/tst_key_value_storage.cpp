#include "core/services/storage/key_value_storage_service.h"
#include "core/models/json_kinds.h"

#include "await_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <map>
#include <optional>

namespace {

// Child modes of this program, for the crash tests.
constexpr const char *kWriteThenWait = "--write-then-wait";
constexpr const char *kWriteForever = "--write-forever";

QString bigValue(char fill)
{
    return QString(200000, QLatin1Char(fill));
}

int childMain(const QString &mode, const QString &home)
{
    KeyValueStorageService store(home);
    awaitTask(store.init());
    if (mode == QLatin1String(kWriteThenWait)) {
        awaitTask(store.set(QStringLiteral("languageSelectionKey"), "it"));
        awaitTask(store.set(QStringLiteral("map"), nlohmann::json{{"n", 1}}));
        fputs("written\n", stdout);
        fflush(stdout);
        for (;;)
            pause();
    }
    for (int i = 0;; ++i) {
        awaitTask(store.set(QStringLiteral("big"), (i % 2 ? bigValue('b') : bigValue('a')).toStdString()));
        if (i == 0) {
            fputs("writing\n", stdout);
            fflush(stdout);
        }
    }
}

// A connection of the test's own to the box file, beside the store's.
class SideConnection {
public:
    explicit SideConnection(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        ok = db.open();
    }
    ~SideConnection()
    {
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    // Runs `sql` with `bound` for its placeholders; false (with the reason in the log) when it
    // fails, or when `rows` is given and it changed another number of rows.
    bool exec(const QString &sql, const QVariantList &bound = {}, std::optional<int> rows = std::nullopt)
    {
        QSqlQuery query(QSqlDatabase::database(kName, false));
        bool done = query.prepare(sql);
        for (const QVariant &value : bound)
            query.addBindValue(value);
        done = done && query.exec();
        if (!done)
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return done && (!rows || query.numRowsAffected() == *rows);
    }
    // Stores `text` as the value of `key`, which must be there already.
    bool replaceValue(const QString &key, const QString &text)
    {
        return exec(QStringLiteral("UPDATE entries SET value = ? WHERE key = ?"), {text, key}, 1);
    }
    // The first column of the first row `sql` answers, or nothing.
    std::optional<QString> answer(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(kName, false));
        if (!query.exec(sql) || !query.next())
            return std::nullopt;
        return query.value(0).toString();
    }
    // The stored text under `key`, or nothing.
    std::optional<QString> value(const QString &key)
    {
        QSqlQuery query(QSqlDatabase::database(kName, false));
        query.prepare(QStringLiteral("SELECT value FROM entries WHERE key = ?"));
        query.addBindValue(key);
        if (!query.exec() || !query.next())
            return std::nullopt;
        return query.value(0).toString();
    }
    bool ok = false;

private:
    static inline const QString kName = QStringLiteral("test-side");
};

// Awaits `task` and counts it into `landed` or `failed` when it ends.
QCoro::Task<> count(QCoro::Task<> task, int *landed, int *failed)
{
    try {
        co_await std::move(task);
        ++*landed;
    } catch (const StorageError &) {
        ++*failed;
    }
}

// A caller that lets the store go as soon as its own write has landed.
QCoro::Task<> writeThenLetGo(std::unique_ptr<KeyValueStorageService> *store, bool *done)
{
    co_await (*store)->set(QStringLiteral("x"), "y");
    store->reset();
    *done = true;
}

// Awaits `task` and notes how it ended in `heard`, shared with the test (which may have ended
// first): an empty text when it succeeded, else its failure's text.
QCoro::Task<> noteEnd(QCoro::Task<> task, std::shared_ptr<QStringList> heard)
{
    try {
        co_await std::move(task);
        heard->append(QString());
    } catch (const StorageError &e) {
        heard->append(e.message());
    }
}

// A write that nobody waits for and that holds the store while it is under way, as the response
// cache's recordings do.
QCoro::Task<> writeHoldingTheStore(std::shared_ptr<KeyValueStorageService> store, QString key,
                                   std::shared_ptr<QStringList> heard)
{
    co_await noteEnd(store->set(std::move(key), "v"), std::move(heard));
}

void spinUntil(const std::function<bool()> &condition)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

} // namespace

class TstKeyValueStorage : public QObject {
    Q_OBJECT

    QTemporaryDir home;

    std::unique_ptr<KeyValueStorageService> open()
    {
        auto store = std::make_unique<KeyValueStorageService>(home.path());
        awaitTask(store->init());
        return store;
    }

    // Starts a child in `mode`, waits for its `line`, then kills it outright.
    void runAndKill(const char *mode, const QByteArray &line, int extraMs = 0)
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), home.path()});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        while (!out.contains(line) && child.waitForReadyRead(10000))
            out += child.readAllStandardOutput();
        QVERIFY2(out.contains(line), out.constData());
        if (extraMs > 0)
            QTest::qWait(extraMs);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
    }

    // The rule the expiry tests open the box with: maps marked stale.
    static KeyValueStorageService::ExpiredEntry staleMaps()
    {
        return [](const QString &, std::string_view stored) {
            return stored.find(R"("stale":true)") != std::string_view::npos;
        };
    }
    void writeOldAndYoung()
    {
        auto store = open();
        awaitTask(store->set(QStringLiteral("old"), nlohmann::json{{"stale", true}}));
        awaitTask(store->set(QStringLiteral("young"), nlohmann::json{{"stale", false}}));
        awaitTask(store->set(QStringLiteral("languageSelectionKey"), "it"));
    }

private slots:
    void init()
    {
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
    }

    void valuesComeBackAsWritten()
    {
        auto store = open();
        QVERIFY(store->get(QStringLiteral("never")).is_null());
        QVERIFY(!store->has(QStringLiteral("never")));
        awaitTask(store->set(QStringLiteral("themeSelectionKey"), "2"));
        awaitTask(store->set(QStringLiteral("entry"), nlohmann::json{{"data", {1, 1.0, "1"}}, {"statusCode", 200}}));
        QCOMPARE(store->getText(QStringLiteral("themeSelectionKey")), QStringLiteral("2"));
        QVERIFY(store->get(QStringLiteral("entry"))["data"][1].is_number_float());
        awaitTask(store->set(QStringLiteral("themeSelectionKey"), "1"));
        QCOMPARE(store->getText(QStringLiteral("themeSelectionKey")), QStringLiteral("1"));
        awaitTask(store->remove(QStringLiteral("themeSelectionKey")));
        awaitTask(store->remove(QStringLiteral("themeSelectionKey"))); // missing: no error
        QVERIFY(!store->has(QStringLiteral("themeSelectionKey")));
        QVERIFY_THROWS_EXCEPTION(StorageError, awaitTask(store->set(QStringLiteral("n"), 5)));
        QVERIFY_THROWS_EXCEPTION(StorageError, awaitTask(store->set(QStringLiteral("l"), nlohmann::json::array())));
        QVERIFY(!store->has(QStringLiteral("n")));
    }

    void restartKeepsValuesInALowerCaseBox()
    {
        {
            auto store = open();
            awaitTask(store->set(QStringLiteral("languageSelectionKey"), "fr"));
            awaitTask(store->set(QStringLiteral("deviceInstallationUuidKey"), "0c4f7a4e-aaaa-4bbb-8ccc-123456789abc"));
            awaitTask(store->set(QStringLiteral("m"), nlohmann::json{{"k", "v"}}));
        }
        QVERIFY(QFile::exists(home.filePath(QStringLiteral("quorvinbox.db"))));
        auto store = open();
        QCOMPARE(store->getText(QStringLiteral("languageSelectionKey")), QStringLiteral("fr"));
        QCOMPARE(store->getText(QStringLiteral("deviceInstallationUuidKey")), QStringLiteral("0c4f7a4e-aaaa-4bbb-8ccc-123456789abc"));
        QCOMPARE(store->get(QStringLiteral("m")), nlohmann::json({{"k", "v"}}));
    }

    void writesLeaveTheUiThreadAtOnce()
    {
        open().reset(); // creates the file
        SideConnection side(home.filePath(QStringLiteral("quorvinbox.db")));
        QVERIFY(side.ok);
        // While another connection holds the file's write lock, the disk cannot take the write.
        QVERIFY(side.exec(QStringLiteral("BEGIN IMMEDIATE")));
        auto store = open();
        QCoro::Task<> written = store->set(QStringLiteral("themeSelectionKey"), "2");
        QVERIFY(!written.isReady());
        QCOMPARE(store->getText(QStringLiteral("themeSelectionKey")), QStringLiteral("2"));
        QVERIFY(side.exec(QStringLiteral("ROLLBACK")));
        awaitTask(std::move(written));
        QCOMPARE(side.value(QStringLiteral("themeSelectionKey")), QStringLiteral("2"));
    }

    void writesLandInOrderAndAFailureStaysItsOwn()
    {
        {
            auto store = open();
            awaitTask(store->set(QStringLiteral("a"), "old"));
            awaitTask(store->set(QStringLiteral("b"), "keep"));
        }
        {
            // The disk refuses one value, whatever its key.
            SideConnection side(home.filePath(QStringLiteral("quorvinbox.db")));
            QVERIFY(side.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.value = 'refused' "
                                             "BEGIN SELECT RAISE(ABORT, 'refused by the disk'); END")));
        }
        auto store = open();
        int landed = 0, failed = 0;
        auto run = [&](QCoro::Task<> task) { count(std::move(task), &landed, &failed); };
        run(store->set(QStringLiteral("a"), "1"));
        run(store->set(QStringLiteral("b"), "refused"));      // fails: b shows "keep" again
        run(store->set(QStringLiteral("a"), "2"));
        run(store->set(QStringLiteral("c"), "3"));
        run(store->remove(QStringLiteral("c")));
        run(store->set(QStringLiteral("c"), "4"));
        run(store->set(QStringLiteral("d"), "refused"));      // fails, but a later write of d lands
        run(store->set(QStringLiteral("d"), "5"));
        run(store->set(QStringLiteral("e"), "6"));
        run(store->set(QStringLiteral("e"), "refused"));      // fails after one that landed
        run(store->set(QStringLiteral("f"), nlohmann::json{{"n", 1}}));
        // Every change shows at once.
        QCOMPARE(store->getText(QStringLiteral("a")), QStringLiteral("2"));
        QCOMPARE(store->getText(QStringLiteral("b")), QStringLiteral("refused"));
        QCOMPARE(store->getText(QStringLiteral("e")), QStringLiteral("refused"));
        spinUntil([&] { return landed + failed == 11; });
        QCOMPARE(failed, 3);
        const std::map<QString, QString> expected{
            {"a", "2"}, {"b", "keep"}, {"c", "4"}, {"d", "5"}, {"e", "6"}};
        for (const auto &[key, value] : expected)
            QCOMPARE(store->getText(key), value);
        QCOMPARE(store->get(QStringLiteral("f")), nlohmann::json({{"n", 1}}));
        store.reset();
        store = open();
        for (const auto &[key, value] : expected)
            QCOMPARE(store->getText(key), value);
        QCOMPARE(store->get(QStringLiteral("f")), nlohmann::json({{"n", 1}}));
    }

    void closingWritesEverythingAskedFor()
    {
        auto store = open();
        int landed = 0, failed = 0;
        for (int i = 0; i < 300; ++i)
            count(store->set(QStringLiteral("k%1").arg(i % 40), QString::number(i).toStdString()), &landed, &failed);
        count(store->remove(QStringLiteral("k0")), &landed, &failed);
        // Gone before any write has been answered; the waiting callers still hear of theirs.
        store.reset();
        spinUntil([&] { return landed + failed == 301; });
        QCOMPARE(landed, 301);

        store = open();
        QVERIFY(!store->has(QStringLiteral("k0")));
        for (int k = 1; k < 40; ++k)
            QCOMPARE(store->getText(QStringLiteral("k%1").arg(k)), QString::number(k < 20 ? 280 + k : 240 + k));
        awaitTask(store->set(QStringLiteral("last"), "x"));
        store->close();
        QVERIFY(!store->isOpen());
        QCOMPARE(store->getText(QStringLiteral("last")), QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(StorageError, awaitTask(store->set(QStringLiteral("late"), "y")));
        QVERIFY_THROWS_EXCEPTION(StorageError, awaitTask(store->remove(QStringLiteral("last"))));

        store = open();
        bool letGo = false;
        for (int i = 0; i < 20; ++i)
            count(store->set(QStringLiteral("after"), QString::number(i).toStdString()), &landed, &failed);
        writeThenLetGo(&store, &letGo);
        spinUntil([&] { return letGo && landed == 321; });
        QVERIFY(letGo);
        QCOMPARE(landed, 321);
        store = open();
        QCOMPARE(store->getText(QStringLiteral("x")), QStringLiteral("y"));
        QCOMPARE(store->getText(QStringLiteral("after")), QStringLiteral("19"));
    }

    // At the application's end the event loop does not run again: close() must not leave the tasks
    // of the writes it finished waiting for it, nor a write that holds the store keeping it alive.
    void closingEndsTheTasksOfItsWritesAtOnce()
    {
        std::shared_ptr<KeyValueStorageService> store = open();
        const std::weak_ptr<KeyValueStorageService> weak = store;
        const auto heard = std::make_shared<QStringList>();
        for (int i = 0; i < 5; ++i)
            noteEnd(store->set(QStringLiteral("k%1").arg(i), "v"), heard);
        writeHoldingTheStore(store, QStringLiteral("held"), heard);
        store->close();
        QCOMPARE(*heard, QStringList(6, QString()));
        store.reset();
        QVERIFY(weak.expired());
        QCOMPARE(open()->getText(QStringLiteral("held")), QStringLiteral("v"));
    }

    // Closing while the box is being opened ends the opening there and then, as a failure.
    void closingWhileTheBoxOpensFailsTheOpening()
    {
        KeyValueStorageService store(home.path());
        const auto heard = std::make_shared<QStringList>();
        noteEnd(store.init(), heard);
        QVERIFY(heard->isEmpty());
        store.close();
        QCOMPARE(*heard, QStringList{QStringLiteral("the store was closed while its box was being opened")});
        QVERIFY(!store.isOpen());
        QVERIFY_THROWS_EXCEPTION(StorageError, store.has(QStringLiteral("k")));
    }

    void expiredEntriesGoWhenTheBoxOpens()
    {
        writeOldAndYoung();
        {
            KeyValueStorageService store(home.path(), staleMaps());
            awaitTask(store.init());
            QVERIFY(!store.has(QStringLiteral("old")));
            QVERIFY(store.has(QStringLiteral("young")));
            QCOMPARE(store.getText(QStringLiteral("languageSelectionKey")), QStringLiteral("it"));
        }
        // Gone from the disk too, and the file is still the same box for a store without the rule.
        auto store = open();
        QVERIFY(!store->has(QStringLiteral("old")));
        QCOMPARE(store->get(QStringLiteral("young")), nlohmann::json({{"stale", false}}));
    }

    // An expired map is judged from its stored text and never decoded: one that is damaged past
    // the mark neither fails the opening nor stays in the file.
    void anExpiredEntryIsNeverDecoded()
    {
        writeOldAndYoung();
        {
            SideConnection side(KeyValueStorageService(home.path()).boxPath());
            QVERIFY(side.ok);
            QVERIFY(side.replaceValue(QStringLiteral("old"), QStringLiteral(R"({"stale":true,"rest":[1,)")));
        }
        {
            KeyValueStorageService store(home.path(), staleMaps());
            awaitTask(store.init());
            QVERIFY(!store.has(QStringLiteral("old")));
            QVERIFY(store.has(QStringLiteral("young")));
        }
        auto store = open();
        QVERIFY(!store->has(QStringLiteral("old")));
    }

    // The start does not wait for the expired entries' commit: here another connection holds the
    // write lock, so the commit can only come once that lets go, and init() completes before.
    void openingDoesNotWaitForTheDropToCommit()
    {
        writeOldAndYoung();
        {
            SideConnection holder(KeyValueStorageService(home.path()).boxPath());
            QVERIFY(holder.ok);
            QVERIFY(holder.exec(QStringLiteral("BEGIN IMMEDIATE")));

            KeyValueStorageService store(home.path(), staleMaps());
            // An init() that waited for the commit would sit out the busy time-out, fail the drop
            // and show the expired entry again.
            awaitTask(store.init());
            QVERIFY(!store.has(QStringLiteral("old")));
            QVERIFY(store.has(QStringLiteral("young")));

            QVERIFY(holder.exec(QStringLiteral("COMMIT")));
            store.close(); // the drop, still waiting for the lock, commits now
        }
        auto store = open();
        QVERIFY(!store->has(QStringLiteral("old")));
        QVERIFY(store->has(QStringLiteral("young")));
    }

    // A map that is still of use is read back only when asked for, but a damaged one still fails
    // the opening, as it did when every map was decoded then, and the file is left as it was.
    void damagedMapFailsTheOpening_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("cut short") << QStringLiteral(R"({"stale":false,"rest":[1,)");
        QTest::newRow("a list") << QStringLiteral("[1,2]");
        QTest::newRow("a text") << QStringLiteral(R"("young")");
        QTest::newRow("trailing") << QStringLiteral(R"({"stale":false} and more)");
        QTest::newRow("too deep") << QString(QStringLiteral(R"({"a":)").repeated(kMaxJsonDepth + 1) + QStringLiteral("1") +
                                             QString(kMaxJsonDepth + 1, QLatin1Char('}')));
    }
    void damagedMapFailsTheOpening()
    {
        QFETCH(QString, stored);
        writeOldAndYoung();
        const QString path = KeyValueStorageService(home.path()).boxPath();
        {
            SideConnection side(path);
            QVERIFY(side.ok);
            QVERIFY(side.replaceValue(QStringLiteral("young"), stored));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        KeyValueStorageService store(home.path(), staleMaps());
        QVERIFY_THROWS_EXCEPTION(StorageError, awaitTask(store.init()));
        QVERIFY(!store.isOpen());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // A box read back whatever text encoding its file was made with, accents and all.
    void eitherFileEncodingReadsBack_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("UTF-8") << QStringLiteral("UTF-8");
        QTest::newRow("UTF-16le") << QStringLiteral("UTF-16le");
    }
    void eitherFileEncodingReadsBack()
    {
        QFETCH(QString, encoding);
        const QString text = QStringLiteral("Caff\u00e8 \u2013 \u6771\u4eac \U0001F600");
        const QString map = QStringLiteral(R"({"city":"%1","n":1})").arg(text);
        {
            SideConnection maker(KeyValueStorageService(home.path()).boxPath());
            QVERIFY(maker.ok);
            QVERIFY(maker.exec(QStringLiteral("PRAGMA encoding='%1'").arg(encoding)));
            QVERIFY(maker.exec(QStringLiteral("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL "
                                              "CHECK (kind IN (0, 1)), value TEXT NOT NULL) WITHOUT ROWID")));
            QVERIFY(maker.exec(QStringLiteral("PRAGMA user_version=1")));
            const QString insert = QStringLiteral("INSERT INTO entries VALUES (?, ?, ?)");
            QVERIFY(maker.exec(insert, {QStringLiteral("t"), 0, text}));
            QVERIFY(maker.exec(insert, {QStringLiteral("m"), 1, map}));
            QCOMPARE(maker.answer(QStringLiteral("PRAGMA encoding")), encoding);
        }
        {
            auto store = open();
            QCOMPARE(store->getText(QStringLiteral("t")), text);
            QCOMPARE(store->get(QStringLiteral("m")), nlohmann::json({{"city", text.toStdString()}, {"n", 1}}));
            // What this store writes into the file reads back too, a text in the file's encoding.
            awaitTask(store->set(QStringLiteral("t2"), text.toStdString()));
            awaitTask(store->set(QStringLiteral("m2"), nlohmann::json{{"city", text.toStdString()}}));
            awaitTask(store->setMapText(QStringLiteral("m3"), map.toUtf8()));
        }
        auto store = open();
        QCOMPARE(store->getText(QStringLiteral("t2")), text);
        QCOMPARE(store->get(QStringLiteral("m2")), nlohmann::json({{"city", text.toStdString()}}));
        QCOMPARE(store->get(QStringLiteral("m3")), store->get(QStringLiteral("m")));
        store.reset();
        SideConnection side(KeyValueStorageService(home.path()).boxPath());
        QCOMPARE(side.answer(QStringLiteral("SELECT group_concat(DISTINCT typeof(value)) FROM entries")),
                 QStringLiteral("text"));
        QCOMPARE(side.value(QStringLiteral("t2")), text);
        QCOMPARE(side.value(QStringLiteral("m3")), map);
    }

    // A map handed over as its JSON text is kept as that text, spacing and all, and reads back as
    // decoding it gives.
    void mapTextIsKeptAsGiven()
    {
        const QByteArray text = QByteArray("{ \"b\" : [1, 1.0, 3e2],\n  \"big\": -123456789012345678901234, "
                                           "\"a\": \"Caff\\u00e8 ")
                                + QStringLiteral("\u6771\u4eac").toUtf8() + "\" }";
        {
            auto store = open();
            awaitTask(store->setMapText(QStringLiteral("m"), text));
            QCOMPARE(encodeJson(store->get(QStringLiteral("m"))), encodeJson(decodeJson(text.toStdString())));
        }
        auto store = open();
        QCOMPARE(encodeJson(store->get(QStringLiteral("m"))), encodeJson(decodeJson(text.toStdString())));
        store.reset();
        SideConnection side(KeyValueStorageService(home.path()).boxPath());
        QCOMPARE(side.value(QStringLiteral("m")), QString::fromUtf8(text));
    }

    // A map that would not read back never reaches the file: its write fails, the key shows what
    // the disk holds again, and the box still opens.
    void mapThatWouldNotReadBackFailsItsWrite_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("depth"); // instead of the text: set() with a map this deep
        QTest::newRow("text cut short") << QByteArray(R"({"a":[1,)") << 0;
        QTest::newRow("text of a list") << QByteArray("[1,2]") << 0;
        QTest::newRow("text with more after it") << QByteArray(R"({"a":1} {"b":2})") << 0;
        QTest::newRow("text too deep") << QByteArray(R"({"a":)").repeated(kMaxJsonDepth + 1) + "1"
                                              + QByteArray(kMaxJsonDepth + 1, '}')
                                       << 0;
        QTest::newRow("map too deep") << QByteArray() << int(kMaxJsonDepth + 1);
    }
    void mapThatWouldNotReadBackFailsItsWrite()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, depth);
        const nlohmann::json before{{"before", 1}};
        {
            auto store = open();
            awaitTask(store->set(QStringLiteral("k"), before));
            if (depth > 0) {
                nlohmann::json deep = 1;
                for (int i = 0; i < depth; ++i)
                    deep = nlohmann::json{{"a", deep}};
                QVERIFY_THROWS_EXCEPTION(StorageError, awaitTask(store->set(QStringLiteral("k"), deep)));
                QVERIFY(jsonNestingDepth(deep["a"]) == kMaxJsonDepth);
                awaitTask(store->set(QStringLiteral("deepest"), deep["a"])); // as deep as reads back
            } else {
                QVERIFY_THROWS_EXCEPTION(StorageError, awaitTask(store->setMapText(QStringLiteral("k"), text)));
            }
            QCOMPARE(store->get(QStringLiteral("k")), before);
        }
        auto store = open();
        QCOMPARE(store->get(QStringLiteral("k")), before);
    }

    // Maps come back from memory as they would after a restart, each read its own copy.
    void mapsReadBackAsAfterARestart()
    {
        const nlohmann::json entry = decodeJson(R"({"age":"2026-12-16 08:00:00.000","data":{"n":1,"f":1.0,"big":123456789012345678901234,"list":[true,null,"x"]},"statusCode":200})");
        {
            auto store = open();
            awaitTask(store->set(QStringLiteral("entry"), entry));
            nlohmann::json copy = store->get(QStringLiteral("entry"));
            QCOMPARE(copy, entry);
            QVERIFY(copy["data"]["f"].is_number_float());
            copy["data"]["n"] = 2; // a copy: the store's own is untouched
            QCOMPARE(store->get(QStringLiteral("entry")), entry);
        }
        auto store = open();
        QCOMPARE(store->get(QStringLiteral("entry")), entry);
        QVERIFY(isBigInteger(store->get(QStringLiteral("entry"))["data"]["big"]));
    }

    void killAfterSetLosesNothing()
    {
        runAndKill(kWriteThenWait, "written");
        auto store = open();
        QCOMPARE(store->getText(QStringLiteral("languageSelectionKey")), QStringLiteral("it"));
        QCOMPARE(store->get(QStringLiteral("map")), nlohmann::json({{"n", 1}}));
    }

    void killDuringWritesLeavesAWholeValue()
    {
        for (int round = 0; round < 3; ++round) {
            runAndKill(kWriteForever, "writing", 30 + 40 * round);
            auto store = open();
            const QString value = store->getText(QStringLiteral("big")).value_or(QString());
            QVERIFY2(value == bigValue('a') || value == bigValue('b'), "a torn value");
        }
    }

    void unreadableBoxFailsAndIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QByteArray("this is not a database, it is a shopping list\n").repeated(200);
        QTest::newRow("damaged header") << QByteArray("SQLite format 3\0", 16) + QByteArray(8000, '\xff');
    }
    void unreadableBoxFailsAndIsLeftAlone()
    {
        QFETCH(QByteArray, content);
        const QString path = home.filePath(QStringLiteral("quorvinbox.db"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        KeyValueStorageService store(home.path());
        QVERIFY_THROWS_EXCEPTION(StorageError, awaitTask(store.init()));
        QVERIFY(!store.isOpen());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    void boxThatIsADirectoryFails()
    {
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("quorvinbox.db"))));
        KeyValueStorageService store(home.path());
        QVERIFY_THROWS_EXCEPTION(StorageError, awaitTask(store.init()));
        KeyValueStorageService homeless;
        QVERIFY_THROWS_EXCEPTION(StorageError, awaitTask(homeless.init()));
        QVERIFY_THROWS_EXCEPTION(StorageError, homeless.get(QStringLiteral("k")));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && (qstrcmp(argv[1], kWriteThenWait) == 0 || qstrcmp(argv[1], kWriteForever) == 0))
        return childMain(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    TstKeyValueStorage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_key_value_storage.moc"
