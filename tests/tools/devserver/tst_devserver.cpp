/*
 * Runs the development back end as a child process through DevServerControl and checks it over
 * HTTP: code sign-in and its attempt limit, the bearer-token checks on the API, paged and filtered
 * admin lists, starting and pausing an event with its rolling key, error bodies, scripted answers
 * and the request log, forwarding of the authentication routes, and that the process ends when its
 * parent dies. Every request goes through send, which blocks on a local event loop. Tokens come
 * from idToken, unsigned, so that one claim at a time can be made wrong. One server process lives
 * across the slots, so what one slot writes (the event played and paused, the ban and its revoke,
 * the request log) is still there for the next. initTestCase has to run before any slot that uses
 * server.
 */
#include "back_end.h"
#include "dev_server_control.h"
#include "jwt.h"

#include <auth_fake/auth_fake.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>

using devserver::BackEnd;
using devserver::DevServerControl;

namespace {

// What send returns: the HTTP status (0 when the reply carried none) and the body as JSON. A body
// that does not parse becomes a discarded value instead of an exception.
struct Answer {
    int status = 0;
    nlohmann::json body;
};

// Uid of the data set's staff account: code sign-in returns a token for it, and tokens made for it
// open the API.
const char *kStaffUid = "staff-giulia";

} // namespace

// The development back end as the console and the tests see it: a child process that prints
// its address, signs staff in with the data set's codes, serves user data only for a sound
// bearer token, and ends with its parent.
class TstDevServer : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServerControl> server;
    // Shared by every send call of the fixture.
    QNetworkAccessManager network;

    // Sends one request and waits for its end before returning. The path is appended to the base
    // URL as it is, so it carries its own query. A null body sends no payload, and an empty bearer
    // sends no Authorization header at all, which is how the "none" row of
    // userDataNeedsASoundToken gets its 401.
    Answer send(const QByteArray &method, const QString &pathAndQuery, const nlohmann::json &body = nullptr,
                const QByteArray &bearer = {})
    {
        QNetworkRequest request(QUrl(server->baseUrl() + pathAndQuery));
        request.setRawHeader("content-type", "application/json");
        if (!bearer.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + bearer);
        QNetworkReply *reply = network.sendCustomRequest(request, method,
                                                         body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that has already finished emitted finished before the connect, so exec would
        // never quit; only an unfinished reply is waited for.
        if (!reply->isFinished())
            loop.exec();
        // The deletion waits for an event loop to handle it, so the reads below still find the
        // reply alive.
        reply->deleteLater();
        const QByteArray bytes = reply->readAll();
        // Parsing with exceptions off keeps an empty or non-JSON body from throwing inside the
        // test.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false)};
    }

    // Builds an unsigned token for subject uid. Its issuer is the secure-token URL of
    // issuerProject and its audience is project; it is issued now and expires expiresIn seconds
    // later. With the defaults every claim matches what the server accepts. Each row of
    // userDataNeedsASoundToken changes one claim: expiresIn -10, for example, puts exp ten seconds
    // before now.
    static QByteArray idToken(const QString &uid, qint64 expiresIn = 3600, const std::string &project = "demo-quorvin",
                              const std::string &issuerProject = "demo-quorvin")
    {
        // Seconds, the unit of the exp and iat claims.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        return devserver::jwt::encodeUnsigned({{"iss", "https://securetoken.google.com/" + issuerProject},
                                               {"aud", project}, {"exp", now + expiresIn}, {"iat", now},
                                               {"sub", uid.toStdString()}});
    }

private slots:
    void initTestCase()
    {
        // startProcess yields null when the child never printed its address; the slots that follow
        // then have no server.
        server = DevServerControl::startProcess();
        QVERIFY2(server, "qrv-devserver did not print its address");
        // The server binds to the loopback address on a port it picks itself, so only the prefix
        // is compared.
        QVERIFY(server->baseUrl().startsWith(QLatin1String("http://127.0.0.1:")));
    }

    // A malformed code (two lowercase letters) is refused as bad input with 400. A well-formed
    // wrong code and an unknown number both get 401 with the same message.
    void signInWithTheDataSetCode_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("right code") << QStringLiteral("3331234567") << QStringLiteral("QRV7K2") << 200 << QString();
        QTest::newRow("wrong code") << QStringLiteral("3331234567") << QStringLiteral("QRV7K3") << 401
                                    << QStringLiteral("Invalid or expired auth code");
        QTest::newRow("malformed code") << QStringLiteral("3331234567") << QStringLiteral("qr") << 400
                                        << QStringLiteral("Invalid auth code");
        QTest::newRow("unknown phone") << QStringLiteral("3000000000") << QStringLiteral("QRV7K2") << 401
                                       << QStringLiteral("Invalid or expired auth code");
    }
    void signInWithTheDataSetCode()
    {
        QFETCH(QString, number);
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(QString, message);
        // prefix, phone_number and auth_code all go in the JSON body as strings.
        const Answer answer = send("POST", QStringLiteral("/v1/auth/login-using-code"),
                                   {{"prefix", "+39"}, {"phone_number", number.toStdString()}, {"auth_code", code.toStdString()}});
        QCOMPARE(answer.status, status);
        // A refusal carries its text in error.message; nothing more is checked for it.
        if (status != 200) {
            QCOMPARE(QString::fromStdString(answer.body["error"]["message"].get<std::string>()), message);
            return;
        }
        const QByteArray token = QByteArray::fromStdString(answer.body["data"]["firebase_auth_token"].get<std::string>());
        // The payload is decoded without a signature check. The uid claim must be the staff uid,
        // and the audience must be the one BackEnd uses for custom tokens.
        const auto claims = devserver::jwt::decodePayload(token);
        QVERIFY(claims);
        QCOMPARE((*claims)["uid"], kStaffUid);
        QCOMPARE((*claims)["aud"], BackEnd::kCustomTokenAudience);
    }

    // The same wrong code is sent to one number six times: the first five get 401 as wrong, and
    // the sixth hits the limit and gets 429.
    void tooManyWrongCodes()
    {
        const nlohmann::json wrong = {{"prefix", "+1"}, {"phone_number", "2025550143"}, {"auth_code", "AAAAAA"}};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(send("POST", QStringLiteral("/v1/auth/login-using-code"), wrong).status, 401);
        QCOMPARE(send("POST", QStringLiteral("/v1/auth/login-using-code"), wrong).status, 429);
    }

    // Each row breaks one property of an otherwise sound token: absent, not a token, expired,
    // wrong audience, wrong issuer, or a uid the data set lacks. Only the last row passes.
    void userDataNeedsASoundToken_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QByteArray() << 401;
        QTest::newRow("garbage") << QByteArray("abc.def") << 401;
        QTest::newRow("expired") << idToken(QString::fromLatin1(kStaffUid), -10) << 401;
        QTest::newRow("other audience") << idToken(QString::fromLatin1(kStaffUid), 3600, "other") << 401;
        QTest::newRow("other issuer") << idToken(QString::fromLatin1(kStaffUid), 3600, "demo-quorvin", "other") << 401;
        QTest::newRow("unknown user") << idToken(QStringLiteral("nobody")) << 401;
        QTest::newRow("sound") << idToken(QString::fromLatin1(kStaffUid)) << 200;
    }
    void userDataNeedsASoundToken()
    {
        QFETCH(QByteArray, token);
        QFETCH(int, status);
        // A GET with no body and the row's token as bearer.
        const Answer answer = send("GET", QStringLiteral("/v1/profile/me"), nullptr, token);
        QCOMPARE(answer.status, status);
        // A sound token yields the staff user's profile with id 1001; any refusal carries a string
        // code in error.
        if (status == 200)
            QCOMPARE(answer.body["data"]["user"]["id"], 1001);
        else
            QVERIFY(answer.body["error"]["code"].is_string());
    }

    // The status filter is sent once with its commas percent-encoded and once plain, and both must
    // be read the same way. With 20 matching events and 12 per page, page 1 holds 12, page 2 holds
    // 20 − 12 = 8, and last_page is ceil(20 / 12) = 2.
    void administeredEventsArePaged()
    {
        const QByteArray token = idToken(QString::fromLatin1(kStaffUid));
        const Answer first = send("GET", QStringLiteral("/v1/events/admin?page=1&status=0%2C4%2C5"), nullptr, token);
        QCOMPARE(first.status, 200);
        const nlohmann::json &meta = first.body["meta"];
        QCOMPARE(meta["per_page"], 12);
        QCOMPARE(meta["total"], 20); // the statuses 0, 4 and 5 of the data set
        QCOMPARE(first.body["data"].size(), size_t(12));
        for (const auto &event : first.body["data"]) {
            // Every event of the first page has one of the three requested statuses and is marked
            // as administered by the caller.
            QVERIFY(event["status"] == 0 || event["status"] == 4 || event["status"] == 5);
            QCOMPARE(event["is_admin"], true);
        }
        const Answer second = send("GET", QStringLiteral("/v1/events/admin?page=2&status=0,4,5"), nullptr, token);
        QCOMPARE(second.body["data"].size(), size_t(8));
        QCOMPARE(second.body["meta"]["last_page"], 2);
    }

    // Plays event 201 on one device and checks it is online both through the API and in the
    // server's state. A second device is refused, and one participation is taken with the
    // handed-out key before the event is paused. The event stays paused with that participation
    // recorded for the slots that follow.
    void eventStartPauseAndKeys()
    {
        const QByteArray token = idToken(QString::fromLatin1(kStaffUid));
        const qint64 eventId = 201; // status 0 in the data set
        const Answer key = send("GET", QStringLiteral("/v1/events/admin/get-rolling-key?event_id=%1").arg(eventId), nullptr, token);
        QCOMPARE(key.status, 200);
        const std::string rolling = key.body["data"]["key"];
        // The rolling key must be sixteen lowercase hexadecimal characters.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(QString::fromStdString(rolling)).hasMatch());

        QCOMPARE(send("POST", QStringLiteral("/v1/events/admin/play"), {{"event_id", eventId}, {"device_uuid", "dev-a"}}, token).status, 200);
        const Answer online = send("GET", QStringLiteral("/v1/events/%1").arg(eventId), nullptr, token);
        // The event reads status 4 while it is online, and 0 again after the pause below.
        QCOMPARE(online.body["data"]["event"]["data"][0]["status"], 4);
        // The control route shows what the back end holds: the event online on the device, and
        // the key it hands out.
        const auto held = [&] {
            // Fetched anew on each call, so every check sees the state at that moment. An event
            // that is not found gives a null value.
            const nlohmann::json state = server->state();
            for (const auto &event : state["events"])
                if (event["id"] == eventId)
                    return event;
            return nlohmann::json();
        };
        QCOMPARE(held()["status"], 4);
        QCOMPARE(held()["playing_device"], "dev-a");
        QCOMPARE(held()["rolling_keys"][0], rolling);
        const Answer elsewhere = send("POST", QStringLiteral("/v1/events/admin/play"), {{"event_id", eventId}, {"device_uuid", "dev-b"}}, token);
        // A second device cannot start an event that is already online, and the refusal carries a
        // code.
        QCOMPARE(elsewhere.status, 409);
        QCOMPARE(elsewhere.body["error"]["code"], "EVENT_ALREADY_ONLINE");
        // A key other than the one the server handed out is refused with 422 and is not counted:
        // after the pause exactly one participation is held.
        QCOMPARE(send("POST", QStringLiteral("/v1/events/participate"), {{"event_id", eventId}, {"key", rolling}}, token).status, 200);
        QCOMPARE(send("POST", QStringLiteral("/v1/events/participate"), {{"event_id", eventId}, {"key", "0000000000000000"}}, token).status, 422);
        QCOMPARE(send("POST", QStringLiteral("/v1/events/admin/pause"), {{"event_id", eventId}}, token).status, 200);
        QCOMPARE(send("GET", QStringLiteral("/v1/events/%1").arg(eventId), nullptr, token).body["data"]["event"]["data"][0]["status"], 0);
        QCOMPARE(held()["status"], 0);
        QVERIFY(held()["playing_device"].is_null());
        QCOMPARE(held()["participations"].size(), size_t(1));

        // Only the prefix of the proximity key is checked.
        const Answer proximity = send("GET", QStringLiteral("/v1/proximity/get-key"), nullptr, token);
        QVERIFY(QString::fromStdString(proximity.body["data"]["proximity_key"]).startsWith(QLatin1String("696969")));
    }

    // Refusals come with an error body, not a bare status. An unknown event gives 404. Event 229
    // gives 403 with its code and whether the caller administers it. A suspended account is
    // refused on the admin list.
    void refusalsUseTheErrorBody()
    {
        const QByteArray staff = idToken(QString::fromLatin1(kStaffUid));
        QCOMPARE(send("GET", QStringLiteral("/v1/events/99999"), nullptr, staff).status, 404);
        const Answer suspendedEvent = send("GET", QStringLiteral("/v1/events/229"), nullptr, staff); // status 7
        QCOMPARE(suspendedEvent.status, 403);
        QCOMPARE(suspendedEvent.body["error"]["code"], "EVENT_SUSPENDED_BY_STAFF");
        QCOMPARE(suspendedEvent.body["error"]["is_current_user_admin"], true);
        const Answer suspendedUser = send("GET", QStringLiteral("/v1/events/admin?page=1"), nullptr, idToken(QStringLiteral("suspended-marco")));
        QCOMPARE(suspendedUser.status, 403);
        QCOMPARE(suspendedUser.body["error"]["code"], "ACCOUNT_SUSPENDED");
    }

    // The members route is a POST whose filters all go in the query, with no body. Empty members
    // and suspended with every gender listed give the whole list, 45 members at 20 per page;
    // suspended with no genders counts the suspended ones. Banning the first member of the whole
    // list must raise that count by one, which holds only if that member was not suspended
    // already. The ban is revoked at the end.
    void membersFilterAndSuspension()
    {
        const QByteArray token = idToken(QString::fromLatin1(kStaffUid));
        const QString base = QStringLiteral("/v1/events/admin/getUsersEvent?event_id=201&page=1&sort_by=date");
        const Answer all = send("POST", base + QStringLiteral("&members=&suspended=&genders=1,2,3,4,0"), nullptr, token);
        QCOMPARE(all.status, 200);
        QCOMPARE(all.body["meta"]["total"], 45);
        QCOMPARE(all.body["meta"]["per_page"], 20);
        const Answer suspended = send("POST", base + QStringLiteral("&suspended=&genders="), nullptr, token);
        const int suspendedBefore = suspended.body["meta"]["total"];
        for (const auto &member : suspended.body["data"])
            QCOMPARE(member["is_suspended"], true);
        const qint64 memberId = all.body["data"][0]["id"];
        QCOMPARE(send("POST", QStringLiteral("/v1/events/admin/ban?event_id=201&user_id=%1").arg(memberId), nullptr, token).status, 200);
        QCOMPARE(send("POST", base + QStringLiteral("&suspended=&genders="), nullptr, token).body["meta"]["total"], suspendedBefore + 1);
        QCOMPARE(send("POST", QStringLiteral("/v1/events/admin/revokeBan?event_id=201&user_id=%1").arg(memberId), nullptr, token).status, 200);
    }

    // The log is cleared first, so the two requests counted are this slot's own. One scripted 503
    // answers the first GET of the path even with a query appended. The second request falls
    // through to normal handling, which gives 401 without a bearer. Both are logged, and the first
    // still carries x=1.
    void scriptedAnswersAndRequestLog()
    {
        server->clearRequests();
        server->answer("GET", QStringLiteral("/v1/profile/me"), 503, {{"error", {{"code", "DOWN"}}}});
        QCOMPARE(send("GET", QStringLiteral("/v1/profile/me?x=1")).status, 503);
        QCOMPARE(send("GET", QStringLiteral("/v1/profile/me")).status, 401); // the script was used up
        const auto seen = server->requestsTo(QStringLiteral("/v1/profile/me"));
        QCOMPARE(seen.size(), size_t(2));
        QCOMPARE(seen[0].queryValue(QStringLiteral("x")), std::optional<QString>(QStringLiteral("1")));
    }

    // With --auth-emulator the authentication routes go on to the emulator's address (here a
    // stand-in on its own port), answers and all; the API stays with the server.
    void authenticationRoutesGoOnToTheEmulator()
    {
        // Listens on its own port; an empty host means it could not.
        auto upstream = std::make_unique<QrvAuthFake>(QStringLiteral("demo-quorvin"));
        const QString host = upstream->listen();
        QVERIFY(!host.isEmpty());
        // A second server that forwards the authentication routes to the upstream's host.
        std::unique_ptr<DevServerControl> forwarding = DevServerControl::startProcess({QStringLiteral("--auth-emulator"), host});
        QVERIFY(forwarding);
        // send talks to server, so the forwarding process takes its place. The guard swaps back on
        // every exit, including the early return of a failed check. Locals are destroyed in
        // reverse order, so the guard swaps back before forwarding is destroyed. By then
        // forwarding holds the second process again and ends it when the slot returns.
        std::swap(server, forwarding);
        const auto restore = qScopeGuard([&] { std::swap(server, forwarding); });

        // The upstream's host name is the first segment of the path, and the rest of the URL goes
        // on unchanged.
        const QString signIn = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=k");
        const Answer answer = send("POST", signIn, {{"token", BackEnd::customToken(QString::fromLatin1(kStaffUid)).toStdString()},
                                                    {"returnSecureToken", true}});
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body["idToken"].is_string());
        // Counted before the refused request below, so exactly one sign-in has reached the
        // upstream.
        QCOMPARE(upstream->requestCount(QrvAuthFake::Endpoint::SignInWithCustomToken), 1);
        // The upstream's own refusal comes back unchanged.
        const Answer refused = send("POST", signIn, {{"token", ""}, {"returnSecureToken", true}});
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.body["error"]["message"], "MISSING_CUSTOM_TOKEN");
        // The ID token it issued opens the API of the server itself.
        QCOMPARE(send("GET", QStringLiteral("/v1/profile/me"), nullptr,
                      QByteArray::fromStdString(answer.body["idToken"].get<std::string>())).status, 200);
        // Forwarded requests do not appear in the server's own request log.
        QVERIFY(server->requestsTo(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken")).empty());

        // With the upstream gone, forwarding has nowhere to go and answers 502.
        upstream.reset();
        QCOMPARE(send("POST", signIn, {{"token", "x"}}).status, 502);
    }

    // Relies on Linux process facilities: /bin/sh, SIGKILL and /proc.
    void endsWithItsParent()
    {
        // A shell starts the server in the background and is then killed: the server must go too.
        QProcess shell;
        // In sh -c the argument after the script becomes $0. The script starts the server program
        // in the background on port 0, prints its pid from $! and waits.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("\"$0\" --port 0 & echo $!; wait"),
                                                QStringLiteral(QRV_DEVSERVER_PROGRAM)});
        QVERIFY(shell.waitForReadyRead(10000));
        // The first line the shell prints is the server's pid.
        const pid_t child = pid_t(shell.readLine().trimmed().toInt());
        QVERIFY(child > 0);
        // Lets the child run for a moment before its parent is killed.
        QTest::qWait(300);
        ::kill(pid_t(shell.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the shell does nothing on its way out, and the server has
        // to end on its own.
        shell.waitForFinished();
        // The process counts as gone once /proc has no entry for it, or while its entry shows
        // state Z (exited but not yet reaped). The state is read after the last ')' because the
        // command name in parentheses can contain one itself; +2 skips the ')' and the space after
        // it.
        auto gone = [child] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            if (!stat.open(QIODevice::ReadOnly))
                return true;
            const QByteArray line = stat.readAll();
            return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
        };
        // Retried for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(gone(), 5000);
    }
};

// Network replies and the local event loops need an application object, but no widgets.
QTEST_GUILESS_MAIN(TstDevServer)
#include "tst_devserver.moc"
