/*
 * Checks that, in the environment main builds, a sign-in holds for its own run only: the ID token
 * handed out is the fake's latest, the refresh token lands in no file under the temporary home,
 * and the next run reports nobody without sending the fake a single request.
 */
#include "auth_bridge_fixture.h"

#include <QTemporaryDir>

#include <cstdlib>

// No session bus and a home of its own: the key store cannot be reached.
class TestFirebaseAuthNoKeyStore : public QObject {
    Q_OBJECT
private slots:
    void signInLastsForTheRun()
    {
        QrvAuthFake fake(QStringLiteral("demo-quorvin-test"));
        const QString host = fake.listen();
        QVERIFY(!host.isEmpty());
        {
            BridgeRun run;
            QVERIFY(run.start(host));
            const auto user = QCoro::waitFor(run.auth->signInWithCustomToken(QrvAuthFake::customToken(QStringLiteral("staff-1"))));
            QVERIFY(user.ok());
            QTRY_COMPARE(run.lastUid(), QStringLiteral("staff-1"));
            const auto token = QCoro::waitFor(run.auth->getIdToken(true));
            QVERIFY(token.ok());
            QCOMPARE(token.value(), fake.issuedIdTokens().last());
        }
        // The whole temporary home is searched for the last refresh token the fake issued; no file
        // may hold it once the run has ended.
        QCOMPARE(filesContaining(QDir::homePath(), fake.issuedRefreshTokens().last()), QStringList());

        // Counting requests before the second start shows that reporting nobody needs no call to
        // the fake.
        const int requests = fake.requestCount();
        BridgeRun run;
        QVERIFY(run.start(host));
        QCOMPARE(run.states.last(), std::nullopt);
        QCOMPARE(fake.requestCount(), requests);
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    // Set before the application object is made, so the application and the bridge see the
    // temporary folders from the start.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    // With no session bus address and no display, no session bus is found to reach a key store on.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    QCoreApplication app(argc, argv);
    TestFirebaseAuthNoKeyStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firebase_auth_no_key_store.moc"
