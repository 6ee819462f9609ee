/*
 * Tests the authentication bridge against a local fake service, with time held still by a manual
 * clock. init() clears the stored key store entry, installs the clock and starts a fresh fake
 * listening on loopback; cleanup() tears these down again. Each case builds a BridgeRun, starts it
 * against the fake's address and checks three things: the list of auth states the run collected,
 * how many requests the fake saw per endpoint, and the error codes that come back. Token expiry is
 * driven only by clock->advance(), and the fake's failNext() and noAnswer() inject service errors
 * and held replies.
 */
#include "auth_bridge_fixture.h"

#include <tk/clock.h>

#include <QStandardPaths>
#include <QTcpServer>

using namespace std::chrono_literals;
using Endpoint = QrvAuthFake::Endpoint;

// Every case gets a new clock, scoped clock and fake from init(), so no state carries over except
// what a case stores on purpose.
class TestFirebaseAuth : public QObject {
    Q_OBJECT

    std::unique_ptr<tk::ManualClock> clock;
    // Installs clock for the code under test; it refers to clock, so it is created after clock and
    // reset before it.
    std::unique_ptr<tk::ScopedClock> scopedClock;
    std::unique_ptr<QrvAuthFake> fake;
    QString host;

    // The app's project id, which names the key store entry read by storedEntry() and cleared by
    // forgetStoredEntry().
    static inline const QString kProject = testAppOptions().projectId;

    // Signs `uid` in on `run`; the user, or std::nullopt after a failed check.
    std::optional<tk::FirebaseUser> signIn(BridgeRun &run, const QString &uid)
    {
        // waitFor() runs the event loop until the sign-in coroutine completes.
        const auto result = QCoro::waitFor(run.auth->signInWithCustomToken(QrvAuthFake::customToken(uid)));
        if (!result.ok())
            qWarning() << "sign-in failed:" << result.error().code << result.error().message;
        // The warning gives a failed QVERIFY(user) in the caller its reason.
        return result.ok() ? std::optional(result.value()) : std::nullopt;
    }

private slots:
    void init()
    {
        // Each case starts with an empty key store.
        QVERIFY(forgetStoredEntry(kProject));

        clock = std::make_unique<tk::ManualClock>();
        scopedClock = std::make_unique<tk::ScopedClock>(*clock);
        fake = std::make_unique<QrvAuthFake>(QStringLiteral("demo-quorvin-test"));
        fake->setApiKey(QStringLiteral("test-api-key"));
        // An empty address means the fake could not listen, and the case stops here.
        host = fake->listen();
        QVERIFY(!host.isEmpty());
    }

    void cleanup()
    {
        // Reverse order of creation: the scoped clock goes before the clock it refers to.
        fake.reset();
        scopedClock.reset();
        clock.reset();
    }

    void signsInWithACustomToken()
    {
        BridgeRun run;
        QVERIFY(run.start(host));
        // With nothing stored, the only state after start is "no user".
        QCOMPARE(run.states, (QList<std::optional<tk::FirebaseUser>>{std::nullopt}));

        const auto user = signIn(run, QStringLiteral("staff-1"));
        QVERIFY(user);
        QCOMPARE(user->uid, QStringLiteral("staff-1"));
        // The clock has not moved since init(), so the creation time is exactly now().
        QCOMPARE(user->creationTime, clock->now());
        QCOMPARE(run.auth->cachedCurrentUser(), user);
        // The state change reaches the run's listener asynchronously, hence QTRY.
        QTRY_COMPARE(run.lastUid(), QStringLiteral("staff-1"));
        const auto current = QCoro::waitFor(run.auth->currentUser());
        QVERIFY(current.ok());
        QCOMPARE(current.value(), user);
        // A client that joins later learns the state too, without asking for it.
        tk::FirebaseAuth later(run.messenger);
        QList<std::optional<tk::FirebaseUser>> laterStates;
        later.authStateChanges(&run.context, [&](const auto &state) { laterStates << state; });
        QTRY_COMPARE(laterStates, (QList<std::optional<tk::FirebaseUser>>{user}));

        // The token of the sign-in is handed out as it is, without a renewal.
        const auto token = QCoro::waitFor(run.auth->getIdToken());
        QVERIFY(token.ok());
        QCOMPARE(token.value(), fake->issuedIdTokens().last());
        // Zero requests to the Token endpoint: the ID token comes from the sign-in itself.
        QCOMPARE(fake->requestCount(Endpoint::Token), 0);

        QVERIFY(QCoro::waitFor(run.auth->signOut()).ok());
        QCOMPARE(run.auth->cachedCurrentUser(), std::nullopt);
        // Three states: none at start, the user, then none after sign-out.
        QTRY_COMPARE(run.states.size(), 3);
        QCOMPARE(run.states.last(), std::nullopt);
        QCOMPARE(QCoro::waitFor(run.auth->getIdToken()).value(), std::nullopt);
    }

    void withoutAUserNothingIsAsked()
    {
        BridgeRun run;
        QVERIFY(run.start(host));
        // Even a forced renewal asks nothing when nobody is signed in.
        const auto token = QCoro::waitFor(run.auth->getIdToken(true));
        QVERIFY(token.ok());
        QCOMPARE(token.value(), std::nullopt);
        QCOMPARE(QCoro::waitFor(run.auth->currentUser()).value(), std::nullopt);
        // requestCount() without an endpoint is expected to stay 0.
        QCOMPARE(fake->requestCount(), 0);
    }

    void expiredIdTokenIsRenewedOnce()
    {
        BridgeRun run;
        QVERIFY(run.start(host));
        QVERIFY(signIn(run, QStringLiteral("staff-1")));
        const QString first = QCoro::waitFor(run.auth->getIdToken()).value().value_or(QString());

        // Well before the end of its hour the token stays.
        clock->advance(50min);
        QCOMPARE(QCoro::waitFor(run.auth->getIdToken()).value(), first);
        QCOMPARE(fake->requestCount(Endpoint::Token), 0);

        // Past its end, callers that ask at the same time share one renewal.
        clock->advance(11min);
        // Both calls are made before either is awaited, so both are in flight when only one Token
        // request is sent.
        auto a = run.auth->getIdToken();
        auto b = run.auth->getIdToken();
        const auto ra = QCoro::waitFor(std::move(a));
        const auto rb = QCoro::waitFor(std::move(b));
        QVERIFY(ra.ok() && rb.ok());
        QCOMPARE(fake->requestCount(Endpoint::Token), 1);
        QCOMPARE(ra.value(), fake->issuedIdTokens().last());
        QCOMPARE(rb.value(), ra.value());
        QVERIFY(ra.value() != first);

        // The renewed token is reused until forced; getIdToken(true) renews again, bringing the
        // count to 2.
        QCOMPARE(QCoro::waitFor(run.auth->getIdToken()).value(), ra.value());
        QCOMPARE(fake->requestCount(Endpoint::Token), 1);
        QVERIFY(QCoro::waitFor(run.auth->getIdToken(true)).ok());
        QCOMPARE(fake->requestCount(Endpoint::Token), 2);
        // A renewal is no change of user.
        QCOMPARE(run.states.size(), 2);
    }

    void serviceErrorsCarryTheSdkCodes_data()
    {
        QTest::addColumn<int>("endpoint");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // Endpoints go in the table as int; -1 stands for an unreachable service.
        const int signIn = int(Endpoint::SignInWithCustomToken);
        // The expected code is the message's part before " : ", lowercased with hyphens, for
        // example TOO_MANY_ATTEMPTS_TRY_LATER becomes too-many-attempts-try-later; some, such as
        // USER_NOT_FOUND, map to other codes.
        QTest::newRow("invalid custom token") << signIn << "INVALID_CUSTOM_TOKEN : Invalid assertion format" << 400 << "invalid-custom-token";
        QTest::newRow("credential mismatch") << signIn << "CREDENTIAL_MISMATCH" << 400 << "custom-token-mismatch";
        QTest::newRow("token expired") << signIn << "TOKEN_EXPIRED" << 400 << "user-token-expired";
        QTest::newRow("user not found") << signIn << "USER_NOT_FOUND" << 400 << "user-token-expired";
        QTest::newRow("user disabled") << signIn << "USER_DISABLED" << 400 << "user-disabled";
        QTest::newRow("other code") << signIn << "TOO_MANY_ATTEMPTS_TRY_LATER : later" << 429 << "too-many-attempts-try-later";
        // A message that is not a code gives internal-error.
        QTest::newRow("not a code") << signIn << "Internal error encountered." << 500 << "internal-error";
        // Status 0 means the fake holds its reply instead of answering.
        QTest::newRow("no answer") << signIn << QString() << 0 << "network-request-failed";
        QTest::newRow("service down") << -1 << QString() << 0 << "network-request-failed";
        // The sign-in completes with the account's details; their failure fails it.
        QTest::newRow("lookup fails") << int(Endpoint::Lookup) << "USER_NOT_FOUND" << 400 << "user-token-expired";
    }
    void serviceErrorsCarryTheSdkCodes()
    {
        QFETCH(int, endpoint);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(QString, code);
        QString target = host;
        if (endpoint < 0) {
            // A loopback server that the test never serves, so the address is valid but no HTTP
            // answer comes back.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            target = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
        } else {
            // A nonzero status sends that error once; status 0 makes the fake hold the reply.
            fake->failNext(Endpoint(endpoint), status ? QrvAuthFake::Failure{message, status, true} : QrvAuthFake::noAnswer());
        }
        // Built with testPluginOptions(300ms) so that the no-answer rows end quickly.
        BridgeRun run(testPluginOptions(300ms));
        QVERIFY(run.start(target));

        const auto result = QCoro::waitFor(run.auth->signInWithCustomToken(QrvAuthFake::customToken(QStringLiteral("staff-1"))));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, code);
        QVERIFY(result.error().isAuthError());
        QCOMPARE(QCoro::waitFor(run.auth->currentUser()).value(), std::nullopt);
        // A failed sign-in adds no state after the initial null.
        QCOMPARE(run.states.size(), 1);
    }

    void malformedCustomTokensAreRefusedByTheService_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("code");
        // Each row's token is refused by the fake with the code in the second column.
        QTest::newRow("empty") << QString() << "missing-custom-token";
        QTest::newRow("not a JWT") << QStringLiteral("not-a-token") << "invalid-custom-token";
        // A well-formed token whose audience differs from the one the service expects.
        QTest::newRow("wrong audience") << QrvAuthFake::customToken(QStringLiteral("staff-1"), QStringLiteral("https://example.com"))
                                        << "invalid-custom-token";
        QTest::newRow("empty uid") << QrvAuthFake::customToken(QString()) << "missing-identifier";
    }
    void malformedCustomTokensAreRefusedByTheService()
    {
        QFETCH(QString, token);
        QFETCH(QString, code);
        BridgeRun run;
        QVERIFY(run.start(host));
        const auto result = QCoro::waitFor(run.auth->signInWithCustomToken(token));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, code);
        QCOMPARE(run.states.size(), 1);
    }

    void userIsKeptAcrossARestart()
    {
        QString refreshToken;
        {
            BridgeRun run;
            QVERIFY(run.start(host));
            QVERIFY(signIn(run, QStringLiteral("staff-1")));
            // Captured so the later runs can look for it in the key store and in files.
            refreshToken = fake->issuedRefreshTokens().last();
        }
        {
            BridgeRun run;
            QVERIFY(run.start(host));
            // Known from the first state on, with a fresh ID token from one renewal.
            QCOMPARE(run.lastUid(), QStringLiteral("staff-1"));
            QCOMPARE(run.states.size(), 1);
            QCOMPARE(run.auth->cachedCurrentUser()->uid, QStringLiteral("staff-1"));
            QVERIFY(run.auth->cachedCurrentUser()->creationTime.isValid());
            // Exactly one renewal at start exchanges the stored refresh token for a new ID token,
            // which getIdToken() then returns without asking again.
            QCOMPARE(fake->requestCount(Endpoint::Token), 1);
            QCOMPARE(QCoro::waitFor(run.auth->getIdToken()).value(), fake->issuedIdTokens().last());
            QCOMPARE(fake->requestCount(Endpoint::Token), 1);

            // The refresh token is in the key store, and neither it nor any ID token lies in a
            // file in the clear.
            QVERIFY(storedEntry(kProject).contains(refreshToken.toUtf8()));
            const QString home = QDir::homePath();
            // filesContaining() is expected to find no file under home holding the token.
            QCOMPARE(filesContaining(home, refreshToken), QStringList());
            for (const QString &idToken : fake->issuedIdTokens())
                QCOMPARE(filesContaining(home, idToken), QStringList());

            // Signing out clears the stored user for the third run below.
            QVERIFY(QCoro::waitFor(run.auth->signOut()).ok());
        }
        BridgeRun run;
        QVERIFY(run.start(host));
        QCOMPARE(run.states.last(), std::nullopt);
        // The count stays at 1: with no stored user, the third start renews nothing.
        QCOMPARE(fake->requestCount(Endpoint::Token), 1);
        // The note that spares later starts the key store lies in the user's data folder and
        // names neither the user nor a token.
        const QString notes = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                  .filePath(testPluginOptions().keyStoreService);
        // The notes folder, named by keyStoreService under the generic data location, exists and
        // is not empty.
        QVERIFY(!QDir(notes).isEmpty());
        for (const QString &secret : QStringList{QStringLiteral("staff-1"), refreshToken} + fake->issuedIdTokens())
            QCOMPARE(filesContaining(notes, secret), QStringList());
    }

    void userGoneWhileAwayIsSignedOut_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("disabled") << false;
        QTest::newRow("deleted") << true;
    }
    void userGoneWhileAwayIsSignedOut()
    {
        QFETCH(bool, deleted);
        {
            BridgeRun run;
            QVERIFY(run.start(host));
            QVERIFY(signIn(run, QStringLiteral("staff-1")));
        }
        // The account is changed in the fake between the first and second start.
        if (deleted)
            fake->deleteUser(QStringLiteral("staff-1"));
        else
            fake->setUserDisabled(QStringLiteral("staff-1"), true);
        {
            BridgeRun run;
            QVERIFY(run.start(host));
            QCOMPARE(run.states, (QList<std::optional<tk::FirebaseUser>>{std::nullopt}));
            // The renewal at start was tried once and refused, so the run shows only the null
            // state.
            QCOMPARE(fake->requestCount(Endpoint::Token), 1);
        }
        // The stored user is gone as well: the next start asks nothing.
        BridgeRun run;
        QVERIFY(run.start(host));
        QCOMPARE(run.states.last(), std::nullopt);
        // The refusal also removed the stored user, so the count stays at 1.
        QCOMPARE(fake->requestCount(Endpoint::Token), 1);
    }

    void unreachableServiceAtRestartKeepsTheUser()
    {
        {
            BridgeRun run;
            QVERIFY(run.start(host));
            QVERIFY(signIn(run, QStringLiteral("staff-1")));
        }
        // A 503 on the next Token request, which is the renewal made at start.
        fake->failNext(Endpoint::Token, {QStringLiteral("BACKEND_ERROR"), 503, true});
        BridgeRun run;
        QVERIFY(run.start(host));
        QCOMPARE(run.lastUid(), QStringLiteral("staff-1"));
        // The renewal is tried again when a token is needed.
        const auto token = QCoro::waitFor(run.auth->getIdToken());
        QVERIFY(token.ok());
        QCOMPARE(token.value(), fake->issuedIdTokens().last());
        // Two Token requests: the failed one at start and the successful one made for this call.
        QCOMPARE(fake->requestCount(Endpoint::Token), 2);
    }

    void refusedRenewalSignsOut()
    {
        BridgeRun run;
        QVERIFY(run.start(host));
        QVERIFY(signIn(run, QStringLiteral("staff-1")));
        fake->setUserDisabled(QStringLiteral("staff-1"), true);
        // Two hours puts the token well past its end, so getIdToken() must renew it.
        clock->advance(2h);
        const auto token = QCoro::waitFor(run.auth->getIdToken());
        QVERIFY(!token.ok());
        // A renewal refused with user-disabled also signs the user out.
        QCOMPARE(token.error().code, QStringLiteral("user-disabled"));
        QCOMPARE(run.auth->cachedCurrentUser(), std::nullopt);
        QCOMPARE(run.states.last(), std::nullopt);
        QCOMPARE(QCoro::waitFor(run.auth->getIdToken()).value(), std::nullopt);

        // Any other failure of the renewal leaves the user signed in.
        fake->setUserDisabled(QStringLiteral("staff-1"), false);
        QVERIFY(signIn(run, QStringLiteral("staff-1")));
        clock->advance(2h);
        // backend-error follows from BACKEND_ERROR by the same rule as the table above.
        fake->failNext(Endpoint::Token, {QStringLiteral("BACKEND_ERROR"), 503, true});
        const auto failed = QCoro::waitFor(run.auth->getIdToken());
        QVERIFY(!failed.ok());
        QCOMPARE(failed.error().code, QStringLiteral("backend-error"));
        QCOMPARE(run.auth->cachedCurrentUser()->uid, QStringLiteral("staff-1"));
        // With no failure queued, the next renewal succeeds for the user who was kept.
        QVERIFY(QCoro::waitFor(run.auth->getIdToken()).ok());
    }

    void misuseIsRefusedClearly()
    {
        BridgeRun run;
        // An address without a port is refused before anything is sent.
        QCOMPARE(QCoro::waitFor(run.auth->useEmulator(QStringLiteral("no-port"))).error().code,
                 QStringLiteral("invalid-argument"));
        QVERIFY(QCoro::waitFor(run.auth->useEmulator(host)).ok());
        // Before the app is initialised.
        const auto early = QCoro::waitFor(run.auth->currentUser());
        QVERIFY(!early.ok());
        QCOMPARE(early.error().code, QStringLiteral("no-app"));
        QVERIFY(run.start(host));
        // Once in use, the bridge keeps its endpoints.
        QCOMPARE(QCoro::waitFor(run.auth->useEmulator(QStringLiteral("127.0.0.1:1"))).error().code,
                 QStringLiteral("emulator-config-failed"));
        QVERIFY(QCoro::waitFor(run.auth->useEmulator(host)).ok());
    }

    void shutdownWithARequestInFlight()
    {
        BridgeRun run;
        QVERIFY(run.start(host));
        // The fake receives the sign-in but holds its reply.
        fake->failNext(Endpoint::SignInWithCustomToken, QrvAuthFake::noAnswer());
        auto pending = run.auth->signInWithCustomToken(QrvAuthFake::customToken(QStringLiteral("staff-1")));
        // Waits until the request has reached the fake, so the plugin is dropped while the request
        // is in flight.
        QTRY_COMPARE(fake->requestCount(Endpoint::SignInWithCustomToken), 1);
        run.plugin.reset();
        const auto result = QCoro::waitFor(std::move(pending));
        QVERIFY(!result.ok());
        // Dropping the plugin ends the pending sign-in with app-deleted.
        QCOMPARE(result.error().code, QStringLiteral("app-deleted"));
        // The abandoned request's late answer finds nobody listening.
        fake->releaseHeld();
    }

    void lateAnswerAfterTheTimeOutIsIgnored()
    {
        // The 300 ms option lets the held renewal below end as network-request-failed.
        BridgeRun run(testPluginOptions(300ms));
        QVERIFY(run.start(host));
        QVERIFY(signIn(run, QStringLiteral("staff-1")));
        clock->advance(2h);
        // The renewal's reply is held, so the call gives up before any answer comes.
        fake->failNext(Endpoint::Token, QrvAuthFake::noAnswer());
        const auto timedOut = QCoro::waitFor(run.auth->getIdToken());
        QCOMPARE(timedOut.error().code, QStringLiteral("network-request-failed"));
        // The held reply is only delivered after the call has already failed.
        fake->releaseHeld();
        // The user stays, and the next renewal goes through.
        const auto token = QCoro::waitFor(run.auth->getIdToken());
        QVERIFY(token.ok());
        // The result is the newest token the fake issued, and the user is still signed in.
        QCOMPARE(token.value(), fake->issuedIdTokens().last());
        QCOMPARE(run.lastUid(), QStringLiteral("staff-1"));
    }
};

// Runs the cases with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestFirebaseAuth)
#include "tst_firebase_auth.moc"
