// Without a session bus no key store can be reached: every call fails at once with the distinct
// code, and nothing is written anywhere instead.
#include <secure_storage_plugin.h>
#include <tk/engine.h>
#include <tk/platform/secure_storage.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

class TestSecureStorageNoBus : public QObject {
    Q_OBJECT
private slots:
    void everyCallFailsWithKeyStoreUnavailable_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("read") << QStringLiteral("read");
        QTest::newRow("write") << QStringLiteral("write");
        QTest::newRow("delete") << QStringLiteral("delete");
    }
    void everyCallFailsWithKeyStoreUnavailable()
    {
        QFETCH(QString, operation);
        tk::Engine engine(nullptr);
        SecureStoragePlugin::registerWithRegistrar(engine.registrarForPlugin(QStringLiteral("SecureStoragePlugin")));
        tk::SecureStorage storage(engine.messenger());
        const QString key = QStringLiteral("session_token");

        tk::ChannelError error;
        if (operation == QLatin1String("read")) {
            const auto result = QCoro::waitFor(storage.read(key));
            QVERIFY(!result.ok());
            error = result.error();
        } else {
            const auto result = QCoro::waitFor(operation == QLatin1String("write")
                                                   ? storage.write(key, QStringLiteral("secret"))
                                                   : storage.remove(key));
            QVERIFY(!result.ok());
            error = result.error();
        }
        QCOMPARE(error.code, QString::fromLatin1(tk::secure_storage_channel::kErrorUnavailable));
        QVERIFY(!error.message.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // No bus of any kind: no address, no X display to autolaunch one, no runtime folder with a bus.
    QTemporaryDir runtime;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    TestSecureStorageNoBus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secure_storage_no_bus.moc"
