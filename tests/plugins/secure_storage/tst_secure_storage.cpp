// Runs inside a private session bus with an unlocked keyring of its own (see run-with-keyring).
#include <secure_storage_plugin.h>
#include <tk/engine.h>
#include <tk/platform/secure_storage.h>

#include <QCborMap>
#include <QDirIterator>
#include <QtTest>

namespace ch = tk::secure_storage_channel;

class TestSecureStorage : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a new engine with the plugin registered and a client on its messenger;
    // engineGoesWhileAJobRuns calls this again mid-test to rebuild both.
    void init()
    {
        m_engine = std::make_unique<tk::Engine>(nullptr);
        SecureStoragePlugin::registerWithRegistrar(m_engine->registrarForPlugin(QStringLiteral("SecureStoragePlugin")));
        m_storage = std::make_unique<tk::SecureStorage>(m_engine->messenger());
    }
    void cleanup()
    {
        // The client is dropped before the engine because it was built on the engine's messenger.
        m_storage.reset();
        m_engine.reset();
    }

    void writeReadReplaceDelete()
    {
        const QString key = QStringLiteral("session_token");
        QVERIFY(QCoro::waitFor(m_storage->write(key, QStringLiteral("first"))).ok());
        auto read = QCoro::waitFor(m_storage->read(key));
        QVERIFY(read.ok());
        QCOMPARE(read.value(), std::optional<QString>(QStringLiteral("first")));

        // Non-ASCII text checks that the value round-trips through the key store unchanged, and
        // writing to an existing key must replace its value.
        const QString second = QStringLiteral("zwei – 二 – ✓");
        QVERIFY(QCoro::waitFor(m_storage->write(key, second)).ok());
        QCOMPARE(QCoro::waitFor(m_storage->read(key)).value(), std::optional<QString>(second));

        QVERIFY(QCoro::waitFor(m_storage->remove(key)).ok());
        read = QCoro::waitFor(m_storage->read(key));
        QVERIFY(read.ok());
        QCOMPARE(read.value(), std::nullopt);
    }

    // The engine (and the plugin with it) may go while the key store is still busy with a call:
    // the job ends by itself later and answers nobody.
    void engineGoesWhileAJobRuns()
    {
        QVERIFY(QCoro::waitFor(m_storage->write(QStringLiteral("left"), QStringLiteral("behind"))).ok());
        // The removal is started but not awaited, so it is still in flight when the client and
        // engine are destroyed below.
        auto pending = m_storage->remove(QStringLiteral("left"));
        // The call reaches the plugin and its job starts talking to the key store.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        m_storage.reset();
        m_engine.reset();
        // Gives the orphaned job time to end on its own; the test passes if nothing crashes and
        // the store still answers afterwards.
        QTest::qWait(300);
        init();
        // Only success is checked: the removal may or may not have finished before the engine
        // went, so the value read back is not compared.
        QCOMPARE(QCoro::waitFor(m_storage->read(QStringLiteral("left"))).ok(), true);
        QVERIFY(QCoro::waitFor(m_storage->remove(QStringLiteral("left"))).ok());
    }

    void missingEntriesAreNoError()
    {
        const QString key = QStringLiteral("never-written");
        const auto removed = QCoro::waitFor(m_storage->remove(key));
        // error() is read only when the result is not ok, so the message is built only on failure.
        QVERIFY2(removed.ok(), qPrintable(removed.ok() ? QString() : removed.error().message));
        const auto read = QCoro::waitFor(m_storage->read(key));
        QVERIFY(read.ok());
        QCOMPARE(read.value(), std::nullopt);
    }

    void entriesAreKeptApart()
    {
        QVERIFY(QCoro::waitFor(m_storage->write(QStringLiteral("a"), QStringLiteral("one"))).ok());
        QVERIFY(QCoro::waitFor(m_storage->write(QStringLiteral("b"), QStringLiteral("two"))).ok());
        QVERIFY(QCoro::waitFor(m_storage->remove(QStringLiteral("a"))).ok());
        QCOMPARE(QCoro::waitFor(m_storage->read(QStringLiteral("b"))).value(), std::optional<QString>(QStringLiteral("two")));
        QVERIFY(QCoro::waitFor(m_storage->remove(QStringLiteral("b"))).ok());
    }

    void secretNeverLandsInAFileInTheClear()
    {
        // A distinctive value, so that a match in any file can only come from this write.
        const QByteArray secret = "clear-text-canary-5e1f0c";
        QVERIFY(QCoro::waitFor(m_storage->write(QStringLiteral("canary"), QString::fromLatin1(secret))).ok());
        // The test runs in a throw-away home: every file that the key store or a fallback could
        // have written lies under it.
        QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            QFile file(it.next());
            // Files that cannot be opened are skipped and not counted.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++files;
            QVERIFY2(!file.readAll().contains(secret), qPrintable(file.fileName()));
        }
        QVERIFY(files > 0); // the keyring's own file at least
        QVERIFY(QCoro::waitFor(m_storage->remove(QStringLiteral("canary"))).ok());
    }

    void badArgumentsAreRefused_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QCborValue>("arguments");
        // Each row sends raw arguments straight over the method channel instead of through the
        // typed client: no arguments, an empty key, a non-text key, and a write lacking its value.
        QTest::newRow("no arguments") << QString::fromLatin1(ch::kRead) << QCborValue();
        QTest::newRow("empty key") << QString::fromLatin1(ch::kDelete) << QCborValue(QCborMap{{QStringLiteral("key"), QString()}});
        QTest::newRow("key not a text") << QString::fromLatin1(ch::kRead) << QCborValue(QCborMap{{QStringLiteral("key"), 7}});
        QTest::newRow("write without value")
            << QString::fromLatin1(ch::kWrite) << QCborValue(QCborMap{{QStringLiteral("key"), QStringLiteral("k")}});
    }
    void badArgumentsAreRefused()
    {
        QFETCH(QString, method);
        QFETCH(QCborValue, arguments);
        // A bare channel on the plugin's channel name talks to the plugin directly.
        tk::MethodChannel channel(m_engine->messenger(), QString::fromLatin1(ch::kName));
        const tk::MethodResult result = QCoro::waitFor(channel.invokeMethod(method, arguments));
        QVERIFY(result.isError());
        QCOMPARE(result.error().code, QStringLiteral("invalid-argument"));
    }

private:
    std::unique_ptr<tk::Engine> m_engine;
    std::unique_ptr<tk::SecureStorage> m_storage;
};

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_secure_storage.moc"
