#include "generated_plugin_registrant.h"
#include "plugins/firebase_core_plugin.h"

#include <tk/engine.h>
#include <tk/method_channel.h>
#include <tk/platform/firebase_core.h>

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QtTest>

namespace {
tk::FirebaseOptions completeOptions()
{
    return {QStringLiteral("AIzaSyQrvPlaceholderKeyForBuilds0000000"), QStringLiteral("1:1:ios:1"), QStringLiteral("1"),
            QStringLiteral("demo-quorvin"), QStringLiteral("demo-quorvin.example"), QStringLiteral("example.quorvin.net")};
}
} // namespace

class TestFirebaseCore : public QObject {
    Q_OBJECT
private slots:
    void hostRegistersBothBridgesFirst()
    {
        tk::ViewController::Options options;
        options.runAutomatically = false;
        tk::ViewController controller(options);
        registerPlugins(&controller);
        QCOMPARE(controller.engine().pluginKeys().mid(0, 2),
                 (QStringList{QStringLiteral("FirebaseAuthPlugin"), QStringLiteral("FirebaseCorePlugin")}));
    }

    void initializesOnceWithTheSameOptions()
    {
        tk::BinaryMessenger messenger;
        FirebaseCorePlugin plugin(messenger);
        const auto first = QCoro::waitFor(tk::FirebaseApp::initializeApp(messenger, completeOptions()));
        QVERIFY(first.ok());
        QCOMPARE(first.value().name(), QStringLiteral("[DEFAULT]"));
        QCOMPARE(first.value().options(), completeOptions());
        // Again with the same options: the same app. With others: refused, the first ones stay.
        QVERIFY(QCoro::waitFor(tk::FirebaseApp::initializeApp(messenger, completeOptions())).ok());
        auto other = completeOptions();
        other.projectId = QStringLiteral("another-project");
        const auto clash = QCoro::waitFor(tk::FirebaseApp::initializeApp(messenger, other));
        QVERIFY(!clash.ok());
        QCOMPARE(clash.error().code, QStringLiteral("duplicate-app"));
        QCOMPARE(clash.error().plugin, QStringLiteral("firebase_core"));
        // A second app under its own name is independent.
        QVERIFY(QCoro::waitFor(tk::FirebaseApp::initializeApp(messenger, other, QStringLiteral("second"))).ok());
    }

    void missingOptionIsRefused_data()
    {
        QTest::addColumn<QString>("option");
        for (const char *name : {"apiKey", "appId", "messagingSenderId", "projectId", "storageBucket", "bundleId"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void missingOptionIsRefused()
    {
        QFETCH(QString, option);
        tk::BinaryMessenger messenger;
        FirebaseCorePlugin plugin(messenger);
        // Both sides check: the client before sending, the bridge for whatever reaches it.
        QCborMap sent = completeOptions().toCbor();
        sent.insert(option, QStringLiteral("  "));
        const tk::FirebaseOptions options = tk::FirebaseOptions::fromCbor(sent);
        const auto refused = QCoro::waitFor(tk::FirebaseApp::initializeApp(messenger, options));
        QVERIFY(!refused.ok());
        QCOMPARE(refused.error().code, QStringLiteral("missing-option"));
        QVERIFY(refused.error().message.contains(option));

        sent.remove(option);
        tk::MethodChannel channel(messenger, QString(tk::firebase_core::kChannel));
        const auto answer = QCoro::waitFor(channel.invokeMethod(QStringLiteral("initializeApp"),
                                                                QCborMap{{QStringLiteral("options"), sent}}));
        QVERIFY(answer.isError());
        QCOMPARE(answer.error().code, QStringLiteral("missing-option"));
        // Nothing was initialised by the refused calls.
        QVERIFY(QCoro::waitFor(tk::FirebaseApp::initializeApp(messenger, completeOptions())).ok());
    }

    void withoutTheBridgeTheFailureIsNotTheService()
    {
        tk::BinaryMessenger messenger;
        const auto result = QCoro::waitFor(tk::FirebaseApp::initializeApp(messenger, completeOptions()));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, QStringLiteral("channel-error"));
        QVERIFY(result.error().plugin.isEmpty());
    }
};

QTEST_MAIN(TestFirebaseCore)
#include "tst_firebase_core.moc"
