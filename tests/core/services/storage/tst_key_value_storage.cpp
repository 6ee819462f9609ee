#include "core/services/storage/key_value_storage_service.h"

#include "await_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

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
