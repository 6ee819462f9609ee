// The authentication bridge and the sign-in flow against the authentication service's emulator,
// the real peer in place of our fake; and the fake's answers compared with the emulator's, case by
// case, so that the tests that run against the fake hold for the real peer too.

#include "auth_bridge_fixture.h"
#include "auth_emulator.h"

#include <dev_server.h>

#include "login_flow.h"

#include <QApplication>

#include <signal.h>

namespace {

// The emulator's project id, shared by the development back end, the sign-in flow and each fake
// created in fakeAnswersAsTheEmulatorDoes, so that all of them judge tokens for one project.
const QString kProject = QString::fromLatin1(AuthEmulator::kProject);
// The audience every well-formed custom token carries; rows that leave it out or name another
// expect the service to refuse the token.
const QString kCustomTokenAudience =
    QStringLiteral("https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit");
// Service paths that post() appends to a peer's host, and that post() then extends with the API
// key query.
const QString kSignIn = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken");
const QString kToken = QStringLiteral("/securetoken.googleapis.com/v1/token");
const QString kLookup = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:lookup");
// The development back end's login path, called directly by backEndCustomToken and scripted by
// signInFlow rows that hand out their own token.
const QString kLoginPath = QStringLiteral("/v1/auth/login-using-code");
// The prefix sent with every phone number, both by backEndCustomToken and by the sign-in flow's
// login.
const QString kPrefix = QStringLiteral("+39");
const QString kStaffNumber = QStringLiteral("3331234567"); // complete profile, code QRV7K2
const QString kSuspendedNumber = QStringLiteral("3339876543"); // suspended, code SUSP01
// A uid whose refresh token, base64 of a record that names it, holds "+", "/" and "=" padding:
// all three must survive the form encoding of a renewal.
const QString kAwkwardUid = QStringLiteral("staff-?\u00fc>?");

// The bridge tests keep their user in a key-store entry of their own, apart from the sign-in flow's.
const QString kBridgeProject = testAppOptions().projectId;

// JWT parts carry no "=" padding, so padding is dropped here; the "padded parts" row builds its
// token without this helper in order to keep it.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A JWT of `payload` under `header`, with `signature` as its third part.
QString jwt(const nlohmann::json &payload, const nlohmann::json &header = {{"alg", "none"}, {"typ", "JWT"}},
            const QByteArray &signature = {})
{
    // Header and payload are dumped compactly and then encoded, and the signature is appended as
    // it is; with the default empty signature the token ends in ".", which still splits into three
    // parts.
    return QString::fromLatin1(base64Url(QByteArray::fromStdString(header.dump())) + '.'
                               + base64Url(QByteArray::fromStdString(payload.dump())) + '.' + signature);
}

// An unsigned custom token holding only uid and audience; the emulator checks no signature, so
// this is enough to sign in as any uid.
QString customToken(const QString &uid) { return jwt({{"uid", uid.toStdString()}, {"aud", kCustomTokenAudience.toStdString()}}); }

// Decodes only the middle part; it yields null instead of throwing, so textAt on a broken token
// gives an empty string that the tests can compare.
nlohmann::json jwtPayload(const QString &token)
{
    const QList<QString> parts = token.split(QLatin1Char('.'));
    // Anything but exactly three dot-separated parts counts as no payload, e.g. "not-a-token"
    // splits into one part.
    if (parts.size() != 3)
        return {};
    // Base64url without padding, as the JWT helpers above produce it.
    const QByteArray bytes = QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
    // With exceptions turned off, bad JSON gives a discarded value rather than a throw; member()
    // then treats it as no object and returns null.
    return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

// A member of a JSON object; null when there is none.
nlohmann::json member(const nlohmann::json &object, const char *key)
{
    // The const operator[] is used only after contains(), because reading a missing key through a
    // const object is undefined.
    return object.is_object() && object.contains(key) ? object[key] : nlohmann::json();
}

// Null for anything but a non-empty array, so chains such as first(member(x, "errors")) stay null
// when a peer sends no errors list.
nlohmann::json first(const nlohmann::json &array) { return array.is_array() && !array.empty() ? array[0] : nlohmann::json(); }

QString textAt(const nlohmann::json &object, const char *key)
{
    const nlohmann::json value = member(object, key);
    // Numbers, objects and absent members all give a null QString, so a wrong type fails an
    // isEmpty() or QCOMPARE check rather than converting.
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QByteArray jsonBody(const nlohmann::json &body) { return QByteArray::fromStdString(body.dump()); }

// A null key leaves out the query, while an empty key still appends "?key="; that difference is
// what the "without API key" and "empty API key" rows set apart.
PeerAnswer post(const QString &host, const QString &path, const QByteArray &contentType, const QByteArray &body,
                const QString &key = QStringLiteral("test-api-key"))
{
    QString url = QStringLiteral("http://") + host + path;
    if (!key.isNull())
        url += QStringLiteral("?key=") + key;
    return callPeer("POST", url, contentType, body);
}

// Signs in over REST without the bridge, to create the account on a peer or to read the tokens
// that peer issues for a uid.
PeerAnswer signInRest(const QString &host, const QString &uid)
{
    return post(host, kSignIn, "application/json", jsonBody({{"token", customToken(uid).toStdString()}, {"returnSecureToken", true}}));
}

// The peer's record of the account that `idToken` names.
nlohmann::json account(const QString &host, const QString &idToken)
{
    // Looks up the account by ID token and returns users[0], or null when the answer has no users.
    const PeerAnswer answer = post(host, kLookup, "application/json", jsonBody({{"idToken", idToken.toStdString()}}));
    return first(member(answer.json, "users"));
}

// How the user is removed from the service: deleted outright or only disabled.
enum class Removal { deleted, disabled };
// What fakeAnswersAsTheEmulatorDoes does on each peer before its request: nothing, a sign-in as
// "probe", or that sign-in followed by deleting or disabling the user.
enum class Setup { none, signedIn, deleted, disabled };

} // namespace

// The metatype declarations let QTest::addColumn and QFETCH carry these enums in data rows.
Q_DECLARE_METATYPE(Removal)
Q_DECLARE_METATYPE(Setup)

class TestFirebaseAuthEmulator : public QObject {
    Q_OBJECT

    std::unique_ptr<AuthEmulator> emulator;
    // The development back end, started without a fake of its own so that ID tokens are judged
    // against the emulator's.
    std::unique_ptr<devserver::DevServer> server;
    // One sign-in flow for the whole run, started once in initTestCase and opened anew for each
    // signInFlow row.
    LoginFlow flow;
    // Set only after flow.open(), so that cleanup and cleanupTestCase close or finish a flow that
    // was actually opened.
    bool flowOpen = false;

    // The custom token that the development back end hands out for phone number and code.
    QString backEndCustomToken(const QString &number, const QString &code)
    {
        // Posts prefix, number and code to the back end, as the app's login does, and returns
        // data.firebase_auth_token, or an empty string when the answer holds none.
        const PeerAnswer answer = callPeer("POST", server->url().toString() + kLoginPath, "application/json",
                                           jsonBody({{"prefix", kPrefix.toStdString()},
                                                     {"phone_number", number.toStdString()},
                                                     {"auth_code", code.toStdString()}}));
        return textAt(member(answer.json, "data"), "firebase_auth_token");
    }

    // The back end serves the profile of the user that `idToken` names.
    int profileIdFor(const QString &idToken)
    {
        // Sends the ID token as a Bearer header, so the back end must accept the emulator's token
        // for the profile to be served.
        const PeerAnswer answer = callPeer("GET", server->url().toString() + QStringLiteral("/v1/profile/me"), {}, {},
                                           "Bearer " + idToken.toLatin1());
        const nlohmann::json id = member(member(member(answer.json, "data"), "user"), "id");
        // Returns the profile id on success and otherwise the negated status, e.g. a 401 gives
        // -401, so a failed QCOMPARE against the expected id shows the status; a 200 without an
        // integer id gives -200.
        return answer.status == 200 && id.is_number_integer() ? id.get<int>() : -answer.status;
    }

    bool removeUser(const QString &uid, Removal removal)
    {
        // A delete and a disable both end the user's sessions, but the renewal fails with a
        // different error code, as the removal rows expect.
        return removal == Removal::deleted ? emulator->deleteUser(uid) : emulator->setUserDisabled(uid, true);
    }

    std::optional<tk::FirebaseUser> signIn(BridgeRun &run, const QString &token)
    {
        // Waits for the sign-in to finish; on failure it logs code and message, so that a failing
        // QVERIFY on the result shows why.
        const auto result = QCoro::waitFor(run.auth->signInWithCustomToken(token));
        if (!result.ok())
            qWarning() << "sign-in failed:" << result.error().code << result.error().message;
        return result.ok() ? std::optional(result.value()) : std::nullopt;
    }

private slots:
    // Skips the whole test case when the emulator's runtime is not present, before anything is
    // started.
    void initTestCase()
    {
        if (const QString missing = AuthEmulator::missingRuntime(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        emulator = std::make_unique<AuthEmulator>();
        QString error;
        // The emulator must be up before the back end and the flow are pointed at its host.
        QVERIFY2(emulator->start(&error), qPrintable(error));
        qInfo("The authentication emulator (pid %lld) answered %lld ms after its start", emulator->pid(),
              emulator->startUpMilliseconds());
        // The development back end without its own fake of the authentication service.
        server = std::make_unique<devserver::DevServer>(devserver::DevServer::Options{kProject, {}, {}});
        // A zero from start() is taken as failure.
        QVERIFY(server->start() != 0);
        // The flow talks to the emulator's host for the project that the back end also uses.
        QVERIFY(flow.start(emulator->host(), kProject));
    }

    // Closes the flow first, then stops the emulator; when the emulator never started, for
    // instance after the skip, there is nothing to stop.
    void cleanupTestCase()
    {
        if (flowOpen)
            flow.finish();
        if (!emulator || emulator->pid() <= 0)
            return;
        const qint64 pid = emulator->pid();
        // stop() returns false when a graceful stop failed and the process had to be killed.
        QVERIFY2(emulator->stop(), "the emulator had to be killed");
        QVERIFY(!emulator->isRunning());
        // Gone for good, not merely detached.
        QVERIFY(::kill(pid_t(pid), 0) != 0);
    }

    // Each test or row starts with no users on the emulator, no stored bridge user and a reset
    // back end, so a user or a stored refresh token from an earlier row cannot carry over.
    void init()
    {
        QVERIFY(emulator->deleteAllUsers());
        QVERIFY(forgetStoredEntry(kBridgeProject));
        server->reset();
    }

    // Only the per-test close happens here; the flow is finished once, in cleanupTestCase.
    void cleanup()
    {
        if (flowOpen)
            flow.close();
        flowOpen = false;
    }

    // ---- the bridge

    void signInRenewalAndSignOut()
    {
        // A real back-end custom token, so its uid is whatever the back end assigns; it is read
        // from the token's payload.
        const QString token = backEndCustomToken(kStaffNumber, QStringLiteral("QRV7K2"));
        QVERIFY(!token.isEmpty());
        const QString uid = textAt(jwtPayload(token), "uid");
        BridgeRun run;
        QVERIFY(run.start(emulator->host()));
        // Before any sign-in the bridge has emitted exactly one state: signed out.
        QCOMPARE(run.states, (QList<std::optional<tk::FirebaseUser>>{std::nullopt}));

        const auto user = signIn(run, token);
        QVERIFY(user);
        QCOMPARE(user->uid, uid);
        QVERIFY(user->creationTime.isValid());
        // The creation time must be within two minutes of now, which rules out a default or epoch
        // time that merely parses.
        QVERIFY(qAbs(user->creationTime.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        // The state change can arrive after the sign-in call returns, hence the polling compare.
        QTRY_COMPARE(run.lastUid(), uid);

        // The emulator's ID token is one that the back end accepts for the member.
        const QString idToken = QCoro::waitFor(run.auth->getIdToken()).value().value_or(QString());
        // The emulator's ID token names the same uid under "user_id" as the custom token's "uid".
        QCOMPARE(textAt(jwtPayload(idToken), "user_id"), uid);
        QCOMPARE(profileIdFor(idToken), 1001);

        // A forced renewal goes to the emulator, which records it, and yields a token as good.
        const QString refreshedBefore = textAt(account(emulator->host(), idToken), "lastRefreshAt");
        QVERIFY(!refreshedBefore.isEmpty());
        // Passing true forces a renewal even though the current ID token is still fresh.
        const auto renewed = QCoro::waitFor(run.auth->getIdToken(true));
        QVERIFY2(renewed.ok(), qPrintable(renewed.ok() ? QString() : renewed.error().code));
        const QString refreshedAfter = textAt(account(emulator->host(), *renewed.value()), "lastRefreshAt");
        // Both times are parsed as ISO with milliseconds, and the later one must be strictly
        // greater, which shows the emulator saw the renewal.
        QVERIFY2(QDateTime::fromString(refreshedAfter, Qt::ISODateWithMs) > QDateTime::fromString(refreshedBefore, Qt::ISODateWithMs),
                 qPrintable(refreshedBefore + " -> " + refreshedAfter));
        QCOMPARE(profileIdFor(*renewed.value()), 1001);
        // A renewal emits no new state: still only the initial signed-out state and the sign-in.
        QCOMPARE(run.states.size(), 2);

        QVERIFY(QCoro::waitFor(run.auth->signOut()).ok());
        QCOMPARE(run.auth->cachedCurrentUser(), std::nullopt);
        // Sign-out adds a third state, signed out, which may arrive after the call returns.
        QTRY_COMPARE(run.states.size(), 3);
        QCOMPARE(run.states.last(), std::nullopt);
        QCOMPARE(QCoro::waitFor(run.auth->getIdToken()).value(), std::nullopt);
        // Signing out also empties the stored key-store entry.
        QCOMPARE(storedEntry(kBridgeProject), QByteArray());
    }

    // The refresh token is fixed per user and padded base64; the renewal at the next start sends it
    // form-encoded, and the emulator accepts it.
    void userIsKeptAcrossARestart()
    {
        // The first run lives in its own block, so it is destroyed, like an app that quits, before
        // the second run starts.
        QString refreshToken;
        {
            BridgeRun run;
            QVERIFY(run.start(emulator->host()));
            QVERIFY(signIn(run, customToken(kAwkwardUid)));
            // The refresh token is read from the stored entry's JSON, which is what the next start
            // will renew with.
            refreshToken = textAt(nlohmann::json::parse(storedEntry(kBridgeProject).toStdString(), nullptr, false), "refreshToken");
        }
        // Checks that the refresh token for this uid really holds "+", "/" and a trailing "=", so
        // the restart below tests their form encoding.
        QVERIFY2(refreshToken.contains(QLatin1Char('+')) && refreshToken.contains(QLatin1Char('/')) && refreshToken.endsWith(QLatin1Char('=')),
                 qPrintable(refreshToken));
        // The same user signing in anew gets the same refresh token.
        QCOMPARE(textAt(signInRest(emulator->host(), kAwkwardUid).json, "refreshToken"), refreshToken);

        BridgeRun run;
        QVERIFY(run.start(emulator->host()));
        // The restored user is the first and only state: signed in from the start, with no
        // signed-out state before it.
        QCOMPARE(run.states.size(), 1);
        QCOMPARE(run.lastUid(), kAwkwardUid);
        QVERIFY(run.auth->cachedCurrentUser()->creationTime.isValid());
        const auto token = QCoro::waitFor(run.auth->getIdToken());
        QVERIFY(token.ok());
        QCOMPARE(textAt(jwtPayload(*token.value()), "user_id"), kAwkwardUid);
        // The renewal at start kept the same refresh token in storage.
        QVERIFY(storedEntry(kBridgeProject).contains(refreshToken.toUtf8()));
    }

    // The code column is checked only for rows where the removal happens while signed in; for
    // removals between runs the start itself must end signed out.
    void userRemovedFromTheServiceIsSignedOut_data()
    {
        QTest::addColumn<Removal>("removal");
        QTest::addColumn<bool>("whileAway");
        QTest::addColumn<QString>("code");
        QTest::newRow("deleted while signed in") << Removal::deleted << false << "invalid-refresh-token";
        QTest::newRow("disabled while signed in") << Removal::disabled << false << "user-disabled";
        QTest::newRow("deleted between two runs") << Removal::deleted << true << "invalid-refresh-token";
        QTest::newRow("disabled between two runs") << Removal::disabled << true << "user-disabled";
    }
    void userRemovedFromTheServiceIsSignedOut()
    {
        QFETCH(Removal, removal);
        QFETCH(bool, whileAway);
        QFETCH(QString, code);
        const QString uid = QStringLiteral("staff-removed");
        // Held by pointer so that the run can be destroyed and replaced in the middle of the test.
        auto run = std::make_unique<BridgeRun>();
        QVERIFY(run->start(emulator->host()));
        QVERIFY(signIn(*run, customToken(uid)));
        if (whileAway) {
            // The first run is gone before the user is removed, so only the next start's renewal
            // can notice it.
            run.reset();
            QVERIFY(removeUser(uid, removal));
            run = std::make_unique<BridgeRun>();
            QVERIFY(run->start(emulator->host()));
            // The renewal at start found the user gone: signed out from the first state on.
            QCOMPARE(run->states, (QList<std::optional<tk::FirebaseUser>>{std::nullopt}));
        } else {
            QVERIFY(removeUser(uid, removal));
            // A forced renewal is what reaches the emulator and learns of the removal; an unforced
            // call could be served from the cached token.
            const auto token = QCoro::waitFor(run->auth->getIdToken(true));
            QVERIFY(!token.ok());
            QCOMPARE(token.error().code, code);
            // Polls because the signed-out state can be emitted after the failed renewal returns.
            QTRY_COMPARE(run->states.last(), std::nullopt);
        }
        // Either path ends the same way: no cached user, no ID token and an empty stored entry.
        QCOMPARE(run->auth->cachedCurrentUser(), std::nullopt);
        QCOMPARE(QCoro::waitFor(run->auth->getIdToken()).value(), std::nullopt);
        QCOMPARE(storedEntry(kBridgeProject), QByteArray());
    }

    void customTokensAsTheServiceJudgesThem_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("userDisabled");
        QTest::addColumn<QString>("code"); // empty: signed in
        const std::string audience = kCustomTokenAudience.toStdString();
        QTest::newRow("without uid") << jwt({{"aud", audience}}) << false << "missing-identifier";
        QTest::newRow("empty uid") << jwt({{"uid", ""}, {"aud", audience}}) << false << "missing-identifier";
        QTest::newRow("empty") << QString() << false << "missing-custom-token";
        QTest::newRow("not a JWT") << QStringLiteral("not-a-token") << false << "invalid-custom-token";
        QTest::newRow("wrong audience") << jwt({{"uid", "staff-1"}, {"aud", "https://example.com"}}) << false
                                        << "invalid-custom-token";
        // The disabled row needs the account to exist first; the test creates it over REST before
        // disabling it.
        QTest::newRow("disabled user") << customToken(QStringLiteral("staff-1")) << true << "user-disabled";
        // The emulator checks no signature.
        QTest::newRow("signed") << jwt({{"uid", "staff-1"}, {"aud", audience}}, {{"alg", "RS256"}, {"typ", "JWT"}}, "c2lnbmF0dXJl")
                                << false << QString();
    }
    void customTokensAsTheServiceJudgesThem()
    {
        QFETCH(QString, token);
        QFETCH(bool, userDisabled);
        QFETCH(QString, code);
        if (userDisabled) {
            // Signing in over REST creates "staff-1" on the emulator, which setUserDisabled needs.
            QCOMPARE(signInRest(emulator->host(), QStringLiteral("staff-1")).status, 200);
            QVERIFY(emulator->setUserDisabled(QStringLiteral("staff-1"), true));
        }
        BridgeRun run;
        QVERIFY(run.start(emulator->host()));
        const auto result = QCoro::waitFor(run.auth->signInWithCustomToken(token));
        // An empty code marks the one row where sign-in must succeed.
        if (code.isEmpty()) {
            QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().code));
            QCOMPARE(result.value().uid, QStringLiteral("staff-1"));
            return;
        }
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, code);
        // Each refusal must surface as an authentication error, not a transport error.
        QVERIFY(result.error().isAuthError());
        QCOMPARE(run.auth->cachedCurrentUser(), std::nullopt);
        // A refused sign-in emits no state beyond the initial signed-out one.
        QCOMPARE(run.states.size(), 1);
    }

    // ---- the sign-in flow: the development back end's custom tokens, the emulator's ID tokens

    void signInFlow_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("handedOut"); // empty: the back end's own token
        QTest::addColumn<bool>("userDisabled");
        // For the "token that is no JWT" row the expected message is the raw error code itself,
        // while the other failing rows expect English texts.
        QTest::addColumn<QString>("shown");     // empty: no message, the home screen
        // Whether the code field still holds the typed code after the attempt: only for success
        // and for a suspended member.
        QTest::addColumn<bool>("codeKept");
        QTest::newRow("complete profile") << kStaffNumber << "QRV7K2" << QString() << false << QString() << true;
        QTest::newRow("suspended member") << kSuspendedNumber << "SUSP01" << QString() << false
                                          << english("info.suspended-user.text") << true;
        QTest::newRow("disabled in the service") << kStaffNumber << "QRV7K2" << QString() << true
                                                 << english("info.error-try-again.text") << false;
        QTest::newRow("token without uid") << kStaffNumber << "QRV7K2" << jwt({{"aud", kCustomTokenAudience.toStdString()}}) << false
                                           << english("info.error-try-again.text") << false;
        QTest::newRow("token that is no JWT") << kStaffNumber << "QRV7K2" << QStringLiteral("not-a-token") << false
                                              << QStringLiteral("invalid-custom-token") << false;
    }
    void signInFlow()
    {
        QFETCH(QString, number);
        QFETCH(QString, code);
        QFETCH(QString, handedOut);
        QFETCH(bool, userDisabled);
        QFETCH(QString, shown);
        QFETCH(bool, codeKept);
        if (userDisabled) {
            // The back end's token for this number and code gives the uid; the account is created
            // on the emulator over REST and then disabled, so the flow's sign-in meets a disabled
            // user.
            const QString uid = textAt(jwtPayload(backEndCustomToken(number, code)), "uid");
            QCOMPARE(signInRest(emulator->host(), uid).status, 200);
            QVERIFY(emulator->setUserDisabled(uid, true));
        }
        // The login path is scripted to hand out the row's token instead of the back end's own,
        // with no delay.
        if (!handedOut.isEmpty())
            server->script({"POST", kLoginPath, devserver::ScriptedAnswer::Action::answer,
                            devserver::DevReply::json(200, {{"data", {{"firebase_auth_token", handedOut.toStdString()}}}}),
                            std::chrono::milliseconds(0), 1});
        // flowOpen is set only after open(), so that cleanup closes the flow even when a check
        // below fails.
        flow.open(server->url().toString());
        flowOpen = true;
        flow.login(kPrefix, number, code);

        // Success: no message, loading then success, the home route, and the back end's profile
        // for the emulator's token; the logout returns the flow to signed out for the next row.
        if (shown.isEmpty()) {
            QCOMPARE(flow.messages, QStringList());
            QCOMPARE(flow.states, (QList<LoginState>{LoginState::loading, LoginState::success}));
            QCOMPARE(flow.shell->currentRouteName(), QStringLiteral("/home_screen"));
            QVERIFY(flow.signedIn());
            QCOMPARE(flow.container->read(currentUserProvider.notifier())->state()->id(), 1001);
            awaitTask(flow.container->read(authenticationServiceProvider)->logout());
            // The sign-out reaches the flow's state after the logout task completes, hence the
            // polling check.
            QTRY_VERIFY(!flow.signedIn());
            return;
        }
        // Each failure shows exactly one message, prefixed with "error: ", and the flow stays on
        // the login screen with no user.
        QCOMPARE(flow.messages, QStringList{"error: " + shown});
        QCOMPARE(flow.states, (QList<LoginState>{LoginState::loading, LoginState::error}));
        QCOMPARE(flow.codeField->text(), codeKept ? code : QString());
        QTRY_VERIFY(!flow.signedIn());
        QCOMPARE(flow.shell->currentRouteName(), QStringLiteral("/login_screen"));
    }

    // ---- the fake beside the emulator

    void fakeAnswersAsTheEmulatorDoes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        // "{refresh}" and "{id}" stand for the tokens of the setup's sign-in on each peer.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("key");

        const std::string audience = kCustomTokenAudience.toStdString();
        // The body of a custom-token sign-in asking for tokens back, as signInRest sends it.
        auto signIn = [](const QString &token) {
            return jsonBody({{"token", token.toStdString()}, {"returnSecureToken", true}});
        };
        const QByteArray json = "application/json";
        const QByteArray form = "application/x-www-form-urlencoded";
        const QString key = QStringLiteral("test-api-key");
        QTest::newRow("sign-in") << kSignIn << json << signIn(customToken("probe")) << Setup::none << key;
        QTest::newRow("sign-in again") << kSignIn << json << signIn(customToken("probe")) << Setup::signedIn << key;
        QTest::newRow("sign-in with claims")
            << kSignIn << json << signIn(jwt({{"uid", "probe"}, {"aud", audience}, {"claims", {{"role", "staff"}}}}))
            << Setup::none << key;
        QTest::newRow("sign-in, signed token") << kSignIn << json
                                               << signIn(jwt({{"uid", "probe"}, {"aud", audience}}, {{"alg", "RS256"}}, "c2ln"))
                                               << Setup::none << key;
        QTest::newRow("sign-in, 129-character uid") << kSignIn << json << signIn(customToken(QString(129, QLatin1Char('u'))))
                                                    << Setup::none << key;
        QTest::newRow("sign-in without uid") << kSignIn << json << signIn(jwt({{"aud", audience}})) << Setup::none << key;
        QTest::newRow("sign-in, empty uid") << kSignIn << json << signIn(jwt({{"uid", ""}, {"aud", audience}})) << Setup::none << key;
        QTest::newRow("sign-in without audience") << kSignIn << json << signIn(jwt({{"uid", "probe"}})) << Setup::none << key;
        QTest::newRow("sign-in, wrong audience") << kSignIn << json << signIn(jwt({{"uid", "probe"}, {"aud", "https://example.com"}}))
                                                 << Setup::none << key;
        QTest::newRow("sign-in, not a JWT") << kSignIn << json << signIn(QStringLiteral("not-a-token")) << Setup::none << key;
        // The payload decodes to the JSON number 5, a valid JSON value that is not an object.
        QTest::newRow("sign-in, payload not an object")
            << kSignIn << json << signIn(QString::fromLatin1(base64Url("{\"alg\":\"none\"}") + '.' + base64Url("5") + '.'))
            << Setup::none << key;
        // Padded base64url: the 14-byte header gets one "=" and the 15-byte payload gets none, so
        // only the header part carries padding.
        QTest::newRow("sign-in, padded parts")
            << kSignIn << json
            << signIn(QString::fromLatin1(QByteArray("{\"alg\":\"none\"}").toBase64(QByteArray::Base64UrlEncoding) + '.'
                                          + QByteArray("{\"uid\":\"probe\"}").toBase64(QByteArray::Base64UrlEncoding) + '.'))
            << Setup::none << key;
        // The header here is the JSON number 5 while the payload is a proper object with a uid.
        QTest::newRow("sign-in, header not an object")
            << kSignIn << json << signIn(QString::fromLatin1(base64Url("5") + '.' + base64Url("{\"uid\":\"probe\"}") + '.'))
            << Setup::none << key;
        QTest::newRow("sign-in, empty token") << kSignIn << json << signIn(QString()) << Setup::none << key;
        QTest::newRow("sign-in without token") << kSignIn << json << jsonBody({{"returnSecureToken", true}}) << Setup::none << key;
        QTest::newRow("sign-in, token not a text") << kSignIn << json << jsonBody({{"token", 5}}) << Setup::none << key;
        QTest::newRow("sign-in, disabled user") << kSignIn << json << signIn(customToken("probe")) << Setup::disabled << key;
        // A null QString makes post() leave out the key query entirely; the next row sends "?key="
        // with an empty value.
        QTest::newRow("sign-in without API key") << kSignIn << json << signIn(customToken("probe")) << Setup::none << QString();
        QTest::newRow("sign-in, empty API key") << kSignIn << json << signIn(customToken("probe")) << Setup::none << QString("");
        QTest::newRow("sign-in, form body") << kSignIn << form << QByteArray("token=x") << Setup::none << key;
        QTest::newRow("sign-in, JSON with charset") << kSignIn << QByteArray("application/json; charset=utf-8")
                                                    << signIn(customToken("probe")) << Setup::none << key;
        QTest::newRow("sign-in, not JSON") << kSignIn << json << QByteArray("{{{") << Setup::none << key;

        // A form renewal; "{refresh}" becomes the setup sign-in's refresh token on each peer.
        const QByteArray renewal = "grant_type=refresh_token&refresh_token={refresh}";
        QTest::newRow("renewal") << kToken << form << renewal << Setup::signedIn << key;
        QTest::newRow("renewal as JSON") << kToken << json << QByteArray(R"({"grant_type":"refresh_token","refresh_token":"{refresh}"})")
                                         << Setup::signedIn << key;
        QTest::newRow("renewal, deleted user") << kToken << form << renewal << Setup::deleted << key;
        QTest::newRow("renewal, disabled user") << kToken << form << renewal << Setup::disabled << key;
        QTest::newRow("renewal without grant type") << kToken << form << QByteArray("refresh_token={refresh}") << Setup::signedIn << key;
        QTest::newRow("renewal, other grant type") << kToken << form << QByteArray("grant_type=password&refresh_token={refresh}")
                                                   << Setup::signedIn << key;
        QTest::newRow("renewal, deleted user, other grant type")
            << kToken << form << QByteArray("grant_type=password&refresh_token={refresh}") << Setup::deleted << key;
        // These rows have no setup, so the body is sent exactly as written.
        QTest::newRow("renewal without refresh token") << kToken << form << QByteArray("grant_type=refresh_token") << Setup::none << key;
        QTest::newRow("renewal, empty refresh token") << kToken << form << QByteArray("grant_type=refresh_token&refresh_token=")
                                                      << Setup::none << key;
        QTest::newRow("renewal, not a refresh token") << kToken << form << QByteArray("grant_type=refresh_token&refresh_token=garbage")
                                                      << Setup::none << key;
        QTest::newRow("renewal, bad token, other grant type") << kToken << form << QByteArray("grant_type=password&refresh_token=garbage")
                                                              << Setup::none << key;
        // A record naming user "probe" for project "other", encoded as standard base64 with
        // padding, so it may hold "+", "/" and "=".
        const QByteArray otherProject = QByteArray(R"({"_AuthEmulatorRefreshToken":"DO NOT MODIFY","localId":"probe",)"
                                                   R"("provider":"custom","extraClaims":{},"projectId":"other"})")
                                            .toBase64();
        // Percent-encoded here because ask() replaces only "{refresh}" and this body carries none.
        QTest::newRow("renewal, other project's token")
            << kToken << form << "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(QString::fromLatin1(otherProject))
            << Setup::signedIn << key;
        QTest::newRow("renewal, plain text") << kToken << QByteArray("text/plain") << renewal << Setup::signedIn << key;
        QTest::newRow("renewal without API key") << kToken << form << renewal << Setup::signedIn << QString();

        // "{id}" becomes the setup sign-in's ID token on each peer.
        const QByteArray lookup = R"({"idToken":"{id}"})";
        const nlohmann::json firebase{{"identities", nlohmann::json::object()}, {"sign_in_provider", "custom"}};
        // An unsigned ID token with uid, project and expiry chosen by the row and an issued-at of
        // 1.
        auto idToken = [&](const std::string &uid, const std::string &project, qint64 exp) {
            return jsonBody({{"idToken", jwt({{"iss", "https://securetoken.google.com/" + project}, {"aud", project},
                                              {"user_id", uid}, {"sub", uid}, {"iat", 1}, {"exp", exp}, {"firebase", firebase}})
                                              .toStdString()}});
        };
        // An expiry an hour ahead, so that the rows using it differ from a valid token only in
        // project or user.
        const qint64 inAnHour = QDateTime::currentSecsSinceEpoch() + 3600;
        QTest::newRow("lookup") << kLookup << json << lookup << Setup::signedIn << key;
        // An expiry of 2 lies long in the past, so the token is expired.
        QTest::newRow("lookup, expired ID token") << kLookup << json << idToken("probe", "demo-quorvin", 2) << Setup::signedIn << key;
        QTest::newRow("lookup, other project's ID token") << kLookup << json << idToken("probe", "other", inAnHour) << Setup::signedIn
                                                          << key;
        QTest::newRow("lookup, unknown user") << kLookup << json << idToken("nobody", "demo-quorvin", inAnHour) << Setup::signedIn << key;
        QTest::newRow("lookup, deleted user") << kLookup << json << lookup << Setup::deleted << key;
        QTest::newRow("lookup, disabled user") << kLookup << json << lookup << Setup::disabled << key;
        QTest::newRow("lookup without ID token") << kLookup << json << QByteArray("{}") << Setup::none << key;
        QTest::newRow("lookup, empty ID token") << kLookup << json << QByteArray(R"({"idToken":""})") << Setup::none << key;
        QTest::newRow("lookup, not a JWT") << kLookup << json << QByteArray(R"({"idToken":"garbage"})") << Setup::none << key;
        QTest::newRow("lookup, ID token not a text") << kLookup << json << QByteArray(R"({"idToken":5})") << Setup::none << key;
        QTest::newRow("lookup, plain text") << kLookup << QByteArray("text/plain") << lookup << Setup::signedIn << key;
        QTest::newRow("lookup without API key") << kLookup << json << lookup << Setup::signedIn << QString();
    }
    // Each row sends one request to the emulator and to the fake, after the same setup on each,
    // and demands the same status, the same error or the same answer up to tokens and times.
    void fakeAnswersAsTheEmulatorDoes()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(Setup, setup);
        QFETCH(QString, key);

        // A fresh fake per row, so each starts empty, as the emulator does after init().
        QrvAuthFake fake(kProject);
        const QString fakeHost = fake.listen();
        // An empty host means the fake could not listen.
        QVERIFY(!fakeHost.isEmpty());
        // The same request to each peer, after the same setup, with that peer's own tokens.
        auto ask = [&](const QString &host, bool isEmulator) {
            QByteArray request = body;
            if (setup != Setup::none) {
                const PeerAnswer signedIn = signInRest(host, QStringLiteral("probe"));
                // A failed setup gives a default answer; for the emulator that fails the status
                // check below.
                if (signedIn.status != 200)
                    return PeerAnswer{};
                const QString refresh = textAt(signedIn.json, "refreshToken");
                // JSON bodies take the token as it is, while form bodies need it percent-encoded,
                // since a "+" would otherwise read as a space.
                request.replace("{refresh}", contentType.startsWith("application/json") ? refresh.toLatin1()
                                                                                       : QUrl::toPercentEncoding(refresh));
                request.replace("{id}", textAt(signedIn.json, "idToken").toLatin1());
                bool done = true;
                // The fake's removal calls report nothing, so the comma expression counts them as
                // done.
                if (setup == Setup::deleted)
                    done = isEmulator ? emulator->deleteUser(QStringLiteral("probe")) : (fake.deleteUser(QStringLiteral("probe")), true);
                if (setup == Setup::disabled)
                    done = isEmulator ? emulator->setUserDisabled(QStringLiteral("probe"), true)
                                      : (fake.setUserDisabled(QStringLiteral("probe"), true), true);
                if (!done)
                    return PeerAnswer{};
            }
            return post(host, path, contentType, request, key);
        };
        // The emulator is asked first and the fake second.
        const PeerAnswer real = ask(emulator->host(), true);
        const PeerAnswer ours = ask(fakeHost, false);
        QVERIFY2(real.status != 0, "the emulator gave no answer");
        // The first 600 bytes of each body, shown with every failed check below.
        const QByteArray both = "\nemulator: " + real.body.left(600) + "\nfake:     " + ours.body.left(600);

        // The status must agree before anything else is compared.
        QVERIFY2(ours.status == real.status, both.constData());
        if (real.status != 200) {
            // The parser's own explanation after "Invalid JSON payload received." is the runtime's.
            const QString parseError = QStringLiteral("Invalid JSON payload received.");
            // For JSON parse errors only the common prefix must match, since the text after it
            // comes from the emulator's runtime.
            if (real.errorMessage().startsWith(parseError))
                QVERIFY2(ours.errorMessage().startsWith(parseError), both.constData());
            else
                QVERIFY2(ours.errorMessage() == real.errorMessage(), both.constData());
            const nlohmann::json realError = member(real.json, "error");
            const nlohmann::json ourError = member(ours.json, "error");
            // Besides the message, the error's status and the first entry's reason must agree;
            // absent members compare as null on both sides.
            QVERIFY2(member(ourError, "status") == member(realError, "status"), both.constData());
            QVERIFY2(member(first(member(ourError, "errors")), "reason") == member(first(member(realError, "errors")), "reason"),
                     both.constData());
            return;
        }
        // The same members with the same values, but for the tokens and times of each peer.
        auto shape = [](const nlohmann::json &answer) {
            nlohmann::json copy = answer;
            for (const char *token : {"idToken", "id_token", "access_token"})
                if (copy.contains(token))
                    copy[token] = "<ID token>";
            if (copy.contains("users"))
                for (auto &user : copy["users"])
                    for (const char *time : {"createdAt", "lastLoginAt", "lastRefreshAt"})
                        if (user.contains(time))
                            user[time] = "<time>";
            return copy;
        };
        QVERIFY2(shape(ours.json) == shape(real.json), both.constData());
        // Refresh tokens are fixed per user and project: the very same text.
        for (const char *refresh : {"refreshToken", "refresh_token"})
            if (real.json.contains(refresh))
                QCOMPARE(textAt(ours.json, refresh), textAt(real.json, refresh));
        // ID tokens hold the same claims, but for the times.
        for (const char *idToken : {"idToken", "id_token"}) {
            if (!real.json.contains(idToken))
                continue;
            nlohmann::json realClaims = jwtPayload(textAt(real.json, idToken));
            nlohmann::json ourClaims = jwtPayload(textAt(ours.json, idToken));
            // The time claims must be present on both sides or absent on both; then they are
            // removed before the remaining claims are compared.
            for (const char *time : {"iat", "exp", "auth_time"}) {
                QVERIFY2(ourClaims.contains(time) == realClaims.contains(time), both.constData());
                realClaims.erase(time);
                ourClaims.erase(time);
            }
            QVERIFY2(ourClaims == realClaims, (QByteArray::fromStdString(ourClaims.dump()) + " vs "
                                               + QByteArray::fromStdString(realClaims.dump())).constData());
        }
    }
};

int main(int argc, char *argv[])
{
    // The application object must exist before the test object and stay alive through qExec.
    QApplication app(argc, argv);
    TestFirebaseAuthEmulator test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int status = QTest::qExec(&test, argc, argv);
    // Runs after every test has finished and before the application object is destroyed.
    releasePeerNetwork();
    return status;
}

#include "tst_firebase_auth_emulator.moc"
