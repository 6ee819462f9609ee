/*
 * Checks the code sign-in controller and sign-out against a development server with a fake
 * authentication service installed on its HTTP layer. initTestCase starts the server and the flow
 * once. Before each test, init resets the server and reopens the flow, and cleanup closes it. Each
 * test scripts a server answer or a fake failure, then signs in through the flow. It compares the
 * recorded messages, the loading/error/success states, the code field, whether anyone is signed in
 * and the current route. The last tests drive sign-out paths and a sign-in whose container is
 * dropped mid-request.
 */
#include <auth_fake/auth_fake.h>
#include <back_end.h>
#include <dev_server.h>

#include "login_flow.h"

namespace {

// The same project name goes to both the server options and the fake, so the flow, server and fake
// all work on one project.
const QString kProject = QStringLiteral("demo-quorvin");
const QString kPrefix = QStringLiteral("+39");
// Every sign-in here is sent with kPrefix; successThenLogout checks that this number and the
// prefix reach the request body unchanged.
const QString kStaffNumber = QStringLiteral("3331234567"); // complete profile, code QRV7K2
const QString kSuspendedNumber = QStringLiteral("3339876543"); // suspended, code SUSP01
// Scripted answers target this path, and recorded requests are searched for it.
const QString kLoginPath = QStringLiteral("/v1/auth/login-using-code");

// Chooses which error the fake returns from the custom-token sign-in; none arms nothing and has no
// data row.
enum class AuthFailure { none, invalidToken, mismatch, userDisabled };

} // namespace

// Needed so the enum can travel through QTest::addColumn and QFETCH, which store values as
// QVariant.
Q_DECLARE_METATYPE(AuthFailure)

class TestLoginController : public QObject {
    Q_OBJECT

    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<QrvAuthFake> fake;
    // One flow serves every test; only open and close run per test.
    LoginFlow flow;

    void login(const QString &number, const QString &code) { flow.login(kPrefix, number, code); }
    bool signedIn() const { return flow.signedIn(); }

private slots:
    void initTestCase()
    {
        server = std::make_unique<devserver::DevServer>(devserver::DevServer::Options{kProject, {}, {}});
        fake = std::make_unique<QrvAuthFake>(kProject);
        fake->install(server->http());
        QVERIFY(server->start() != 0);
        QVERIFY(flow.start(QStringLiteral("127.0.0.1:%1").arg(server->port()), kProject));
    }

    void init()
    {
        // Each test starts from a reset server and a freshly opened flow, because the tests
        // compare the flow's messages and states as exact lists.
        server->reset();
        flow.open(server->url().toString());
    }

    void cleanup() { flow.close(); }
    void cleanupTestCase() { flow.finish(); }

    void backEndRefusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // empty: no error body at all
        QTest::addColumn<QString>("shown");
        QTest::newRow("429 without body") << 429 << QString() << english("info.exceeded-attempts.text");
        QTest::newRow("400 invalid code") << 400 << QStringLiteral("Invalid auth code") << english("info-code-correctly.text");
        QTest::newRow("401 expired code") << 401 << QStringLiteral("Invalid or expired auth code") << english("info-code-correctly.text");
        // The text depends on the pair: 400 only with "Invalid auth code" and 401 only with
        // "Invalid or expired auth code" give the code hint. The swapped pairs here and below fall
        // back to the generic text.
        QTest::newRow("400 other message") << 400 << QStringLiteral("Invalid or expired auth code") << english("info.error-try-again.text");
        QTest::newRow("401 other message") << 401 << QStringLiteral("Invalid auth code") << english("info.error-try-again.text");
        QTest::newRow("401 without body") << 401 << QString() << english("info.error-try-again.text");
        QTest::newRow("500") << 500 << QStringLiteral("Server error") << english("info.error-try-again.text");
        // A 2xx answer whose data holds no token also counts as a failure.
        QTest::newRow("201") << 201 << QString() << english("info.error-try-again.text");
        QTest::newRow("200 without token") << 200 << QString() << english("info.error-try-again.text");
        // Status 0 stands for a connection closed without any answer.
        QTest::newRow("no answer") << 0 << QString() << english("info.error-try-again.text");
    }
    void backEndRefusals()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // The reply follows the status: 0 closes the connection, below 300 gives JSON with an
        // empty data object, an empty message gives a plain-text "refused" body, and anything else
        // gives an error body with SOME_CODE and the message.
        devserver::ScriptedAnswer answer;
        answer.method = "POST";
        answer.path = kLoginPath;
        if (status == 0) {
            answer.action = devserver::ScriptedAnswer::Action::close;
            answer.times = 0; // the network layer tries a closed connection again
        } else if (status < 300)
            answer.reply = devserver::DevReply::json(status, {{"data", nlohmann::json::object()}});
        else if (message.isEmpty())
            answer.reply = devserver::DevReply{status, "text/plain", "refused", {}};
        else
            answer.reply = devserver::DevReply::error(status, QStringLiteral("SOME_CODE"), message);
        server->script(answer);

        login(kStaffNumber, QStringLiteral("QRV7K2"));
        QCOMPARE(flow.messages, QStringList{"error: " + shown});
        QCOMPARE(flow.states, (QList<LoginState>{LoginState::loading, LoginState::error}));
        // Every back-end refusal empties the code field.
        QCOMPARE(flow.codeField->text(), QString());
        QVERIFY(!signedIn());
        QCOMPARE(flow.shell->currentRouteName(), QStringLiteral("/login_screen"));
    }

    void wrongCodeFromTheBackEnd()
    {
        // With nothing scripted, the development back end checks the code itself. AAAAAA does not
        // match QRV7K2, so the result is the same as a scripted 400 with the matching message.
        login(kStaffNumber, QStringLiteral("AAAAAA"));
        QCOMPARE(flow.messages, QStringList{"error: " + english("info-code-correctly.text")});
        QCOMPARE(flow.codeField->text(), QString());
    }

    void authenticationServiceFailures_data()
    {
        QTest::addColumn<AuthFailure>("failure");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("codeKept");
        // Two service codes are shown as their lower-case, hyphenated form; any other code gets
        // the generic text. codeKept is false in all three rows.
        QTest::newRow("invalid custom token") << AuthFailure::invalidToken << QStringLiteral("invalid-custom-token") << false;
        QTest::newRow("custom token mismatch") << AuthFailure::mismatch << QStringLiteral("custom-token-mismatch") << false;
        QTest::newRow("another service code") << AuthFailure::userDisabled << english("info.error-try-again.text") << false;
    }
    void authenticationServiceFailures()
    {
        QFETCH(AuthFailure, failure);
        QFETCH(QString, shown);
        QFETCH(bool, codeKept);
        switch (failure) {
        case AuthFailure::invalidToken:
            // failNext arms only the next custom-token sign-in, so the following test gets a
            // normal fake.
            fake->failNext(QrvAuthFake::Endpoint::SignInWithCustomToken, {QStringLiteral("INVALID_CUSTOM_TOKEN"), 400, true});
            break;
        case AuthFailure::mismatch:
            fake->failNext(QrvAuthFake::Endpoint::SignInWithCustomToken, {QStringLiteral("CREDENTIAL_MISMATCH"), 400, true});
            break;
        case AuthFailure::userDisabled:
            fake->failNext(QrvAuthFake::Endpoint::SignInWithCustomToken, {QStringLiteral("USER_DISABLED"), 400, true});
            break;
        case AuthFailure::none:
            break;
        }
        login(kStaffNumber, QStringLiteral("QRV7K2"));
        QCOMPARE(flow.messages, QStringList{"error: " + shown});
        QCOMPARE(flow.states.last(), LoginState::error);
        QCOMPARE(flow.codeField->text(), codeKept ? QStringLiteral("QRV7K2") : QString());
        QVERIFY(!signedIn());
        QCOMPARE(flow.shell->currentRouteName(), QStringLiteral("/login_screen"));
    }

    // A failure that does not come from the authentication service (here: no bridge answers).
    void signInFailureOfAnotherKind()
    {
        // A messenger with no handlers, so the FirebaseAuth built on it never gets an answer; the
        // container keeps flow.http so the back-end call still reaches the server.
        tk::BinaryMessenger nobody;
        auto unanswered = std::make_shared<tk::FirebaseAuth>(nobody);
        flow.useContainer({firebaseAuthProvider.overrideWithValue(unanswered), httpServiceProvider.overrideWithValue(flow.http)});
        login(kStaffNumber, QStringLiteral("QRV7K2"));
        QCOMPARE(flow.messages, QStringList{"error: " + QStringLiteral("too many attemps")});
        QCOMPARE(flow.states, (QList<LoginState>{LoginState::loading, LoginState::error}));
        // Unlike the authentication service's own errors, this path keeps the code in the field.
        QCOMPARE(flow.codeField->text(), QStringLiteral("QRV7K2"));
        QCOMPARE(flow.shell->currentRouteName(), QStringLiteral("/login_screen"));
    }

    void suspendedMemberIsSignedOut()
    {
        // The back end accepts this code, then the flow finds the member suspended and signs them
        // out again.
        login(kSuspendedNumber, QStringLiteral("SUSP01"));
        QCOMPARE(flow.messages, QStringList{"error: " + english("info.suspended-user.text")});
        QCOMPARE(flow.states, (QList<LoginState>{LoginState::loading, LoginState::error}));
        // Polled because the sign-out can still be running when the error message is recorded.
        QTRY_VERIFY(!signedIn());
        QCOMPARE(flow.shell->currentRouteName(), QStringLiteral("/login_screen"));
    }

    void failedProfileLoadSignsOut()
    {
        // After a successful code login, the profile load fails with a 500; the controller must
        // end in the generic error and undo the sign-in.
        server->script({"GET", QStringLiteral("/v1/profile/me"), devserver::ScriptedAnswer::Action::answer,
                        devserver::DevReply::error(500, QStringLiteral("SERVER_ERROR"), QStringLiteral("boom")),
                        std::chrono::milliseconds(0), 1});
        login(kStaffNumber, QStringLiteral("QRV7K2"));
        QCOMPARE(flow.messages, QStringList{"error: " + english("info.error-try-again.text")});
        QCOMPARE(flow.states.last(), LoginState::error);
        QTRY_VERIFY(!signedIn());
        QCOMPARE(flow.shell->currentRouteName(), QStringLiteral("/login_screen"));
    }

    // A lower-case code goes out in upper case; the member reaches the home screen.
    void successThenLogout()
    {
        login(kStaffNumber, QStringLiteral("qrv7k2"));
        // Holds every request recorded since init, so the login request is searched for by path.
        const auto sent = server->requests();
        const auto request = std::find_if(sent.begin(), sent.end(), [](const auto &r) { return r.path == kLoginPath; });
        QVERIFY(request != sent.end());
        const auto body = nlohmann::json::parse(request->body.toStdString());
        QCOMPARE(body, (nlohmann::json{{"prefix", "+39"}, {"phone_number", "3331234567"}, {"auth_code", "QRV7K2"}}));
        QCOMPARE(flow.messages, QStringList());
        QCOMPARE(flow.states, (QList<LoginState>{LoginState::loading, LoginState::success}));
        QCOMPARE(flow.shell->currentRouteName(), QStringLiteral("/home_screen"));
        QVERIFY(signedIn());
        // 1001 is the profile id that the development back end gives the staff number.
        const auto currentUser = flow.container->read(currentUserProvider.notifier());
        QCOMPARE(currentUser->state()->id(), 1001);

        // Sign-out: nobody signed in, no profile published, and the next request has no bearer.
        awaitTask(flow.container->read(authenticationServiceProvider)->logout());
        QTRY_VERIFY(!signedIn());
        QVERIFY(!currentUser->state());
        // Cleared so the one request left is the probe below.
        server->clearRequests();
        try {
            // Signed out, the profile request may fail; the failure is swallowed because only the
            // outgoing header matters.
            awaitTask(flow.http->get(QStringLiteral("/v1/profile/me"), true));
        } catch (const HttpFailure &) {
        }
        QCOMPARE(server->requests().size(), 1u);
        QCOMPARE(server->requests().front().header("authorization"), QByteArray());
        QCOMPARE(flow.shell->currentRouteName(), QStringLiteral("/home_screen")); // logout never navigates
    }

    // The window closes (the root scope goes) while the back end is asked: the flow goes on with
    // what it took before the wait and never touches the scope again.
    void scopeGoneDuringTheRequest()
    {
        devserver::ScriptedAnswer late;
        late.method = "POST";
        late.path = kLoginPath;
        late.reply = devserver::DevReply::json(
            200, {{"data", {{"firebase_auth_token", devserver::BackEnd::customToken(QStringLiteral("staff-giulia")).toStdString()}}}});
        late.delay = std::chrono::milliseconds(200);
        server->script(late);
        flow.codeField->setText(QStringLiteral("QRV7K2"));
        bool done = false;
        // Wraps the controller task and sets the flag when it returns, so the test can tell
        // whether the coroutine is still suspended.
        auto toEnd = [](QCoro::Task<> task, bool *finished) -> QCoro::Task<> {
            co_await std::move(task);
            *finished = true;
        };
        // The controller is called directly, not through flow.login, so that the test holds the
        // running task.
        auto running = toEnd(LoginController().loginUsingCode(flow.shell->currentWidget(), *flow.container, kPrefix,
                                                              kStaffNumber, QStringLiteral("QRV7K2"), flow.codeField),
                             &done);
        QTRY_COMPARE(server->requests().size(), size_t(1));
        // The request has arrived but the 200 ms reply has not, so the coroutine is still waiting.
        QVERIFY(!done);
        flow.stateWatch.close();
        // State watching stops before the container goes, so nothing is left observing a container
        // that no longer exists.
        flow.container.reset();
        QTRY_VERIFY(done);
        // The sign-in still completes with what the controller took before the wait.
        QVERIFY(signedIn());
        QCOMPARE(flow.shell->currentRouteName(), QStringLiteral("/home_screen"));
    }

    // The splash signs a suspended member out of the identity service only: the profile stays
    // published and the client keeps the bearer. A full sign-out then clears all of it, also when
    // the key store cannot be reached (its failure is only logged).
    void logoutWithNobodySignedIn_data()
    {
        QTest::addColumn<bool>("keyStoreUnreachable");
        QTest::newRow("key store reached") << false;
        QTest::newRow("key store unreachable") << true;
    }
    void logoutWithNobodySignedIn()
    {
        QFETCH(bool, keyStoreUnreachable);
        const QString entry = QString::fromLatin1(SessionService::kSessionTokenKey);
        // Seeds the key store with the session token, so the deletions can be counted.
        flow.keyStore->entries = QStringList{entry};
        login(kStaffNumber, QStringLiteral("QRV7K2"));
        const auto currentUser = flow.container->read(currentUserProvider.notifier());
        QVERIFY(currentUser->state());
        // Signs out of the identity service only: the profile and the Authorization header stay,
        // as the next lines check.
        awaitTask(flow.container->read(signOutServiceProvider)->signOutOfTheServiceOnly(true));
        QTRY_VERIFY(!signedIn());
        QVERIFY(currentUser->state());
        QVERIFY(flow.http->headers().count(QStringLiteral("Authorization")));

        flow.keyStore->unreachable = keyStoreUnreachable;
        // Enables the qrv.log categories so the warnings are actually emitted; the rules are reset
        // right after the sign-out.
        QLoggingCategory::setFilterRules(QStringLiteral("qrv.log*=true"));
        if (keyStoreUnreachable) {
            // One warning is expected from each of the two deleters, and both must be registered
            // before the logout runs.
            for (const char *who : {"AuthService.logout", "CurrentUserNotifier.destroy"})
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(" %1: the session token could not be deleted: ")
                                                                          .arg(QLatin1String(who))));
        }
        awaitTask(flow.container->read(authenticationServiceProvider)->logout());
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!currentUser->state());
        QVERIFY(!signedIn());
        QVERIFY(!flow.http->headers().count(QStringLiteral("Authorization")));
        // Deleted by the sign-out and again by the profile's release.
        QCOMPARE(flow.keyStore->deleted, keyStoreUnreachable ? QStringList() : (QStringList{entry, entry}));
        // When unreachable, nothing is deleted and the seeded entry stays.
        QCOMPARE(flow.keyStore->entries, keyStoreUnreachable ? QStringList{entry} : QStringList());
    }

    // The authentication service does not sign out (no bridge answers): the failure reaches the
    // caller and nothing else is undone, so the console does not look signed out while the
    // member still is.
    void logoutRefusedByTheAuthenticationService()
    {
        const QString entry = QString::fromLatin1(SessionService::kSessionTokenKey);
        flow.keyStore->entries = QStringList{entry};
        login(kStaffNumber, QStringLiteral("QRV7K2"));
        const auto currentUser = flow.container->read(currentUserProvider.notifier());
        QVERIFY(currentUser->state());
        const auto service = flow.container->read(authenticationServiceProvider);
        tk::BinaryMessenger nobody;
        // Built from the live service's HTTP client, session and notifier, but with an identity
        // client that never answers, so only the service sign-out fails.
        AuthService refused(service->http, service->session, service->currentUserNotifier,
                            std::make_shared<tk::FirebaseAuth>(nobody));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(refused.logout()));
        QVERIFY(signedIn());
        QVERIFY(currentUser->state());
        QVERIFY(flow.http->headers().count(QStringLiteral("Authorization")));
        // Neither the entry nor any deletion shows that the local sign-out steps never ran.
        QCOMPARE(flow.keyStore->entries, QStringList{entry});
        QCOMPARE(flow.keyStore->deleted, QStringList());
    }
};

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestLoginController)
#include "tst_login_controller.moc"
