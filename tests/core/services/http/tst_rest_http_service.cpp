/*
 * Tests the REST HTTP client against an in-process development server: each slot sends requests
 * through the fixture's client, then checks both what the server recorded (headers, query, body,
 * method, path) and what the caller got back (response data, or an HttpFailure and its kind). The
 * fixture's token source can be given a token, emptied, held pending or made to fail. This lets
 * slots interleave sign-outs and session ends with a token still on its way. Member sessions and a
 * navigator double show which refusals end a session and push a screen. init starts the fixture
 * before every slot and cleanup stops it after.
 */
#include "core/models/json_kinds.h"
#include "core/services/http/http-interceptors/auth_interceptor.h"
#include "core/services/http/http-interceptors/shell_route_navigator.h"
#include "core/services/http/http_service_provider.h"
#include "core/services/http/rest_http_service.h"
#include "core/services/storage/key_value_storage_service.h"
#include "core/services/storage/session_service.h"

#include "dev_server_control.h"
#include "http_fixture.h"
#include "http_test_support.h"

#include <build_settings.h>
#include <tk/clock.h>

#include <QCoro/QCoroTask>
#include <QFile>
#include <QLabel>
#include <QSslKey>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using devserver::DevServerControl;
using devserver::ScriptedAnswer;
using namespace std::chrono_literals;

namespace {

// An absent header comes back as an empty QByteArray, and the slots compare against that to mean
// "no token was sent".
QByteArray authorizationOf(const devserver::DevRequest &request)
{
    return request.header("authorization");
}

// Sends a GET of `path` without waiting for it; `failed` then holds how it failed, if it did.
QCoro::Task<> getInto(std::shared_ptr<HttpService> client, QString path, std::shared_ptr<std::optional<HttpFailure>> failed)
{
    // Arguments are taken by value and by shared_ptr so they live in the coroutine frame, because
    // callers drop the returned task and let the coroutine run on from its first suspension; they
    // later poll `failed` instead of awaiting.
    try {
        co_await client->get(path, true);
    } catch (const HttpFailure &failure) {
        failed->emplace(failure);
    }
}

} // namespace

// The fixture base is inherited so the slots reach its server, client, token source, navigator and
// helpers (awaitTask, failureOf, makeClient) directly.
class TstRestHttpService : public QObject, protected HttpFixture {
    Q_OBJECT

private slots:
    // A start that fails aborts the slot through QVERIFY before any request is made.
    void init() { QVERIFY(start()); }
    void cleanup() { stop(); }

    void bearerHeaderFollowsTheSignedInUser()
    {
        server->answer({}, QStringLiteral("/v1/any"), 200, {{"data", 1}}, 0);
        // Clearing first makes index 0 the request this call just sent.
        auto sendAndRead = [&] {
            server->clearRequests();
            awaitTask(http->get(QStringLiteral("/v1/any"), true));
            return authorizationOf(server->requests().at(0));
        };
        QCOMPARE(sendAndRead(), QByteArray()); // nobody signed in during this run
        tokens->token = QStringLiteral("token-of-anna");
        QCOMPARE(sendAndRead(), QByteArray("Bearer token-of-anna"));
        tokens->token.reset(); // signed out of the identity service only
        // The last bearer header stays in place: emptying the token source alone does not remove
        // it, and only clearAuthorizationHeader below does.
        QCOMPARE(sendAndRead(), QByteArray("Bearer token-of-anna"));
        tokens->token = QStringLiteral("token-of-bruno");
        server->clearRequests();
        // A POST also picks up the newer token, so the header follows the current token for both
        // methods.
        awaitTask(http->post(QStringLiteral("/v1/any")));
        QCOMPARE(authorizationOf(server->requests().at(0)), QByteArray("Bearer token-of-bruno"));
        tokens->token.reset();
        http->clearAuthorizationHeader(); // a full sign-out
        QCOMPARE(sendAndRead(), QByteArray());
    }

    // A token asked for before a full sign-out and handed out after it goes with no request: the
    // request that asked goes without it, and so does every later one.
    void tokenThatArrivesAfterTheSignOutIsNotSent()
    {
        server->answer({}, QStringLiteral("/v1/any"), 200, {{"data", 1}}, 0);
        tokens->token = QStringLiteral("token-of-anna");
        // While `held` is set, the next token request stays pending until the completer below
        // releases it.
        tokens->held.emplace();
        auto asked = std::make_shared<bool>(false);
        // The coroutine starts at once and suspends on the held token; `asked` turns true only
        // after the request went out and was answered.
        auto late = [](std::shared_ptr<HttpService> client, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await client->get(QStringLiteral("/v1/any"), true);
            *done = true;
        }(http, asked);
        tokens->token.reset();
        http->clearAuthorizationHeader(); // the sign-out, while the token is on its way
        // Releasing the token only after the sign-out is the race under test: the waiting request
        // must still go out, but without that token.
        tk::Completer<bool>(*tokens->held).complete(true);
        tokens->held.reset();
        QTRY_VERIFY(*asked);
        awaitTask(http->get(QStringLiteral("/v1/any"), true));
        // Exactly two requests arrived, the delayed one and the follow-up, and neither carries an
        // Authorization header.
        QCOMPARE(server->requests().size(), size_t(2));
        QCOMPARE(authorizationOf(server->requests().at(0)), QByteArray());
        QCOMPARE(authorizationOf(server->requests().at(1)), QByteArray());
    }

    // Each request belongs to the member's session it was made in. A refused session (401) ends
    // there: its end begins, the dialogs close and the login screen opens. A request whose session
    // ended while its token was on its way is not sent; an answer to a request of an older session
    // moves nobody.
    void requestsBelongToTheirSession()
    {
        // The interceptor built below is given this same registry, so both sides see the same
        // sessions.
        const std::shared_ptr<MemberSessions> sessions = http->session->sessions();
        server->answer({}, QStringLiteral("/v1/any"), 200, {{"data", 1}}, 0);
        tokens->token = QStringLiteral("token-of-anna");
        awaitTask(http->get(QStringLiteral("/v1/any"), true));
        const std::shared_ptr<MemberSession> anna = sessions->current();
        QVERIFY(anna && anna->isActive()); // signed in: the first request began the session

        // Its end, while a token is on its way: the request goes nowhere.
        tokens->held.emplace();
        server->clearRequests();
        auto failed = std::make_shared<std::optional<HttpFailure>>();
        // It suspends on the held token, leaving room to end the first member's session and swap
        // the token before anything could be sent.
        getInto(http, QStringLiteral("/v1/any"), failed);
        // beginEnd must succeed on an active session, and finish then completes its end.
        QVERIFY(sessions->beginEnd(anna));
        sessions->finish(anna);
        tokens->token = QStringLiteral("token-of-bruno");
        tk::Completer<bool>(*tokens->held).complete(true);
        tokens->held.reset();
        QTRY_VERIFY(failed->has_value());
        // Cancelled rather than sent with the second member's token, because the request belonged
        // to the session that ended.
        QCOMPARE(int((*failed)->kind()), int(HttpFailureKind::cancelled));
        QVERIFY(server->requests().empty());
        // Ending the session also leaves no Authorization header on the client.
        QVERIFY(!http->headers().count(QStringLiteral("Authorization")));

        // Bruno's session: a 401 to one of Anna's requests (late), or to one made while nobody was
        // signed in (a proximity check between the two sessions, say), moves nobody; one to his own
        // ends his session and opens the login screen.
        awaitTask(http->get(QStringLiteral("/v1/any"), true));
        const std::shared_ptr<MemberSession> bruno = sessions->current();
        QVERIFY(bruno && bruno != anna);
        navigator->current = QStringLiteral("/home_screen");
        // Two refusals are fed in: one made in the ended first session, one made with no session
        // (a null pointer). Neither may push a route or end the second member's session.
        for (const std::shared_ptr<MemberSession> &madeIn : {anna, std::shared_ptr<MemberSession>()}) {
            // Only the last field, the session the request was made in, differs between the two
            // passes.
            HttpRequestOptions late{"GET", server->baseUrl(), QStringLiteral("/v1/any"), {}, {}, true, madeIn};
            HttpResponse refusal;
            refusal.statusCode = 401;
            refusal.requestOptions = late;
            // The failure goes straight to the interceptor without a server round trip, so only
            // the request's session decides what happens.
            AuthInterceptor(navigator, sessions)
                .onError(HttpFailure(HttpFailureKind::badResponse, QStringLiteral("401"), late, refusal));
            QVERIFY(navigator->pushed.isEmpty());
            QVERIFY(bruno->isActive());
        }
        // Now a real 401 answers a request of the current session.
        server->answer("GET", QStringLiteral("/v1/refused"), 401, {{"error", {{"code", "UNAUTHENTICATED"}}}});
        QVERIFY(failureOf(http->get(QStringLiteral("/v1/refused"), true)));
        QCOMPARE(navigator->pushed, QStringList{QStringLiteral("/login_screen")});
        // The refusal moves the session to ending; it does not finish it.
        QCOMPARE(bruno->stage(), MemberSession::Stage::ending);
    }

    // A redirect answered after the request's session has ended leads nowhere: the next hop would
    // go with the headers of the moment, no longer the member's.
    void redirectOfAnEndedSessionIsNotFollowed()
    {
        const std::shared_ptr<MemberSessions> sessions = http->session->sessions();
        tokens->token = QStringLiteral("token-of-anna");
        server->answer({}, QStringLiteral("/v1/any"), 200, {{"data", 1}}, 0);
        awaitTask(http->get(QStringLiteral("/v1/any"), true));
        const std::shared_ptr<MemberSession> anna = sessions->current();
        QVERIFY(anna);
        ScriptedAnswer redirect;
        redirect.path = QStringLiteral("/v1/moved");
        redirect.reply.status = 307;
        redirect.reply.headers = {{"Location", QByteArrayLiteral("/v1/any")}};
        // The 300 ms delay keeps the first hop unanswered long enough to end the session before
        // the redirect comes back.
        redirect.delay = std::chrono::milliseconds(300);
        server->script(redirect);
        server->clearRequests();
        auto failed = std::make_shared<std::optional<HttpFailure>>();
        getInto(http, QStringLiteral("/v1/moved"), failed);
        // Waits until the first hop is recorded, so the session ends while its answer is still
        // pending.
        QTRY_COMPARE(server->requests().size(), size_t(1)); // the first hop is on its way
        QVERIFY(sessions->beginEnd(anna));
        sessions->finish(anna);
        tokens->token = QStringLiteral("token-of-bruno");
        QTRY_VERIFY(failed->has_value());
        QCOMPARE(int((*failed)->kind()), int(HttpFailureKind::cancelled));
        // Still only one request: the redirect target was never asked.
        QCOMPARE(server->requests().size(), size_t(1));
    }

    void sessionFailureSendsNothing()
    {
        tokens->token = QStringLiteral("t");
        // With renewal failing, getting a token throws before any request can go out.
        tokens->failRenewal = true;
        bool threwOther = false;
        // HttpFailure is caught first, so only some other runtime_error sets threwOther; either
        // way the server must see no request.
        try {
            awaitTask(http->get(QStringLiteral("/v1/profile/me"), true));
        } catch (const HttpFailure &) {
        } catch (const std::runtime_error &) {
            threwOther = true;
        }
        QVERIFY(threwOther);
        QVERIFY(server->requests().empty());
    }

    void headersQueryAndBodiesArriveIntact()
    {
        server->answer({}, QStringLiteral("/v1/echo"), 200, nlohmann::json::object(), 0);
        // Characters such as &, =, +, #, ? and ü must come back as the same text, which only works
        // if the client encodes them in the URL.
        const QString awkward = QStringLiteral("a&b=c+d e/ü?#%");
        // The int 3 must arrive as the text "3", and the comma list as one value rather than
        // split.
        awaitTask(http->get(QStringLiteral("/v1/echo"), true,
                                 {{QStringLiteral("page"), 3}, {QStringLiteral("q"), awkward},
                                  {QStringLiteral("status"), QStringLiteral("0,4,5")}}));
        // Even a bodiless GET carries the JSON content type and accept headers.
        const auto get = server->requests().at(0);
        QCOMPARE(get.header("accept"), QByteArray("application/json"));
        QCOMPARE(get.header("content-type"), QByteArray("application/json"));
        const std::vector<std::pair<QString, QString>> expected{
            {QStringLiteral("page"), QStringLiteral("3")}, {QStringLiteral("q"), awkward},
            {QStringLiteral("status"), QStringLiteral("0,4,5")}};
        // The vector comparison is order-sensitive, so the parameters must arrive in the order
        // they were given.
        QVERIFY(get.query == expected);

        const nlohmann::json json = {{"event_id", 7}, {"ratio", 1.0}, {"name", "ü"}};
        awaitTask(http->post(QStringLiteral("/v1/echo"), json));
        const auto post = server->requests().at(1);
        QCOMPARE(post.header("content-type"), QByteArray("application/json"));
        QCOMPARE(nlohmann::json::parse(post.body.toStdString()), json);
        // Parsing alone would accept 1 for 1.0; the raw body check proves the float was written as
        // a float.
        QVERIFY(post.body.contains("1.0")); // floats stay floats

        awaitTask(http->post(QStringLiteral("/v1/echo"),
                                  FormData{{{QStringLiteral("object"), QStringLiteral("Riammissione Utente")},
                                            {QStringLiteral("text"), QStringLiteral("per favore")}}}));
        const auto form = server->requests().at(2);
        QVERIFY(form.header("content-type").startsWith("multipart/form-data; boundary="));
        // Each part is found by its name, the blank line and its value. Neither may sit at the
        // very start, and object must come before text, in the order given.
        const qsizetype object = form.body.indexOf("name=\"object\"\r\n\r\nRiammissione Utente\r\n");
        const qsizetype text = form.body.indexOf("name=\"text\"\r\n\r\nper favore\r\n");
        QVERIFY(object > 0 && text > object);
    }

    // A large answer that comes again with the same bytes is not decoded again, yet each answer
    // gets the value of its own bytes, as its own copy: the same bytes give an equal value, one
    // byte changed its own value, and a caller that changes what it got changes no later answer.
    void repeatedLargeAnswerGetsItsOwnValue()
    {
        const QString path = QStringLiteral("/v1/events/201");
        // A body of just over 400 KiB; n is an integer and f a float, so the check can also see
        // that types survive.
        const QByteArray body = "{\"data\":{\"name\":\"" + QByteArray(400 * 1024, 'Q') + "\",\"n\":1,\"f\":1.0}}";
        QByteArray changed = body;
        // Counting back from the closing `1.0}}`: -1 and -2 are braces, -3 is '0', -4 is '.', and
        // -5 is the '1' replaced here.
        changed[changed.size() - 5] = '2'; // "f":1.0 becomes 2.0
        // The reference value of a body: decode it, then re-encode it. Comparisons then ignore
        // formatting and use the client's own encoding.
        const auto decoded = [](const QByteArray &text) { return encodeJson(decodeJson(text.toStdString())); };
        server->answerRaw("GET", path, 200, body, "application/json", 2);
        HttpResponse first = awaitTask(http->get(path, true));
        QCOMPARE(encodeJson(first.data), decoded(body));
        // Changing the first answer's value must not show up in the second answer, so each caller
        // gets its own copy.
        first.data["data"]["name"] = "changed by its caller";
        const HttpResponse second = awaitTask(http->get(path, true));
        QCOMPARE(encodeJson(second.data), decoded(body));
        QVERIFY(isJsonFloatingPoint(second.data["data"]["f"]));
        // The same path now answers with bytes that differ in one place, so the third answer must
        // reflect that change.
        server->answerRaw("GET", path, 200, changed, "application/json");
        const HttpResponse third = awaitTask(http->get(path, true));
        QCOMPARE(encodeJson(third.data), decoded(changed));
        QCOMPARE(third.data["data"]["f"], nlohmann::json(2.0));
    }

    void successStatusesAreAnswers_data()
    {
        // Each row gives a method, a success status and the raw body the server sends.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("GET 200 object") << QByteArray("GET") << 200 << QByteArray(R"({"data":{"id":1}})");
        QTest::newRow("GET 204 empty") << QByteArray("GET") << 204 << QByteArray();
        QTest::newRow("POST 201 list") << QByteArray("POST") << 201 << QByteArray("[1,2]");
        QTest::newRow("POST 204 empty") << QByteArray("POST") << 204 << QByteArray();
        QTest::newRow("POST 200 text") << QByteArray("POST") << 200 << QByteArray("done");
    }
    void successStatusesAreAnswers()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server->answerRaw(method, QStringLiteral("/v1/x"), status, body, "application/json");
        // The POST goes out without a body.
        const HttpResponse response = awaitTask(method == "GET" ? http->get(QStringLiteral("/v1/x"), true)
                                                                     : http->post(QStringLiteral("/v1/x")));
        QCOMPARE(response.statusCode, status);
        // Examples: an empty body expects null JSON; "[1,2]" parses to the array [1,2]; "done"
        // does not parse, so the discarded result is replaced by the string "done".
        nlohmann::json expected = body.isEmpty() ? nlohmann::json()
                                                 : nlohmann::json::parse(body.toStdString(), nullptr, false);
        if (expected.is_discarded())
            expected = body.toStdString();
        QCOMPARE(response.data, expected);
    }

    void failuresCarryKindAndBody_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("errorCode");
        const int bad = int(HttpFailureKind::badResponse);
        QTest::newRow("404 error body") << QByteArray("GET") << 404
                                        << QByteArray(R"({"error":{"code":"EVENT_NOT_FOUND","message":"gone"}})") << bad
                                        << QStringLiteral("EVENT_NOT_FOUND");
        QTest::newRow("502 text from a proxy") << QByteArray("POST") << 502 << QByteArray("<html>Bad gateway</html>")
                                               << bad << QString();
        QTest::newRow("500 empty") << QByteArray("POST") << 500 << QByteArray() << bad << QString();
        // For GET, a 200 whose body is a list or plain text fails with kind other; contrast the
        // successful GET row, whose body is an object.
        QTest::newRow("GET 200 list") << QByteArray("GET") << 200 << QByteArray("[1]") << int(HttpFailureKind::other)
                                      << QString();
        QTest::newRow("GET 200 text") << QByteArray("GET") << 200 << QByteArray("ok") << int(HttpFailureKind::other)
                                      << QString();
    }
    void failuresCarryKindAndBody()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, errorCode);
        // Every row is served as text/html, including the JSON error body, so the error code must
        // be read whatever content type is declared.
        server->answerRaw(method, QStringLiteral("/v1/x"), status, body, "text/html");
        const auto failure = failureOf(method == "GET" ? http->get(QStringLiteral("/v1/x"), true)
                                                       : http->post(QStringLiteral("/v1/x")));
        QVERIFY(failure);
        QCOMPARE(int(failure->kind()), kind);
        // Failures that are not badResponse carry no response, so the response checks below apply
        // only to badResponse.
        if (kind != int(HttpFailureKind::badResponse)) {
            QVERIFY(!failure->response());
            return;
        }
        QVERIFY(failure->response());
        QCOMPARE(failure->response()->statusCode, status);
        QCOMPARE(failure->errorCode().value_or(QString()), errorCode);
        // With no error code, a non-empty body is kept as a JSON string of its raw text, e.g.
        // "<html>Bad gateway</html>".
        if (errorCode.isEmpty() && !body.isEmpty())
            QCOMPARE(failure->response()->data, nlohmann::json(body.toStdString()));
    }

    void transportFailures()
    {
        server->closeConnection("GET", QStringLiteral("/v1/x"), 0); // the stack may resend an unanswered request once
        auto closed = failureOf(http->get(QStringLiteral("/v1/x"), true));
        QVERIFY(closed);
        QCOMPARE(int(closed->kind()), int(HttpFailureKind::connectionError));

        // Listening on port 0 gets a port the system just had free; closing it again makes a
        // connection there be refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 freePort = probe.serverPort();
        probe.close();
        makeClient(QStringLiteral("http://127.0.0.1:%1").arg(freePort));
        auto refused = failureOf(http->get(QStringLiteral("/v1/x"), true));
        QVERIFY(refused);
        QCOMPARE(int(refused->kind()), int(HttpFailureKind::connectionError));
        // A refused connection produced no HTTP answer, so none is attached.
        QVERIFY(!refused->response());
    }

    void silentServerIsAReceiveTimeout()
    {
        // The manual clock stands in for time while `scoped` lives, so the timeout is reached by
        // advancing the clock, not by waiting.
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        makeClient(server->baseUrl()); // the application's own 20 s
        server->noAnswer("GET", QStringLiteral("/v1/slow"));
        auto task = http->get(QStringLiteral("/v1/slow"), true);
        QTRY_COMPARE(server->requests().size(), size_t(1));
        QTest::qWait(20); // let the client see the request go out
        // At 19 999 ms the task must still be pending; the next 1 ms reaches exactly 20 000 ms and
        // must raise receiveTimeout.
        clock.advance(19999ms);
        // Lets queued events run before the pending state is checked, so a too-early timeout would
        // show up here.
        QCoreApplication::processEvents();
        QVERIFY(!task.isReady());
        clock.advance(1ms);
        auto failure = failureOf(std::move(task));
        QVERIFY(failure);
        QCOMPARE(int(failure->kind()), int(HttpFailureKind::receiveTimeout));
    }

    void lateAnswerWithinTheTimeoutArrives()
    {
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        makeClient(server->baseUrl());
        ScriptedAnswer late;
        late.path = QStringLiteral("/v1/late");
        late.reply = devserver::DevReply::json(200, {{"late", true}});
        // The answer waits 15 s, which is inside the 20 s receive limit; advancing the manual
        // clock by 15 s must let it through with no timeout.
        late.delay = 15s;
        server->script(late);
        auto task = http->get(QStringLiteral("/v1/late"), true);
        QTRY_COMPARE(server->requests().size(), size_t(1));
        QTest::qWait(20);
        clock.advance(15s);
        QCOMPARE(awaitTask(std::move(task)).data, nlohmann::json({{"late", true}}));
    }

    // A cookie set for one user never travels with a later request (the next user's).
    void cookiesAreNeitherKeptNorSent()
    {
        ScriptedAnswer setter;
        setter.method = "GET";
        setter.path = QStringLiteral("/v1/profile/me");
        setter.reply = devserver::DevReply::json(200, {{"data", 1}});
        // The answer tries to set a session cookie; the next request shows whether the client kept
        // it.
        setter.reply.headers = {{"Set-Cookie", "sid=cookie-of-anna; Path=/"}};
        server->script(setter);
        awaitTask(http->get(QStringLiteral("/v1/profile/me"), true));
        server->answer("GET", QStringLiteral("/v1/any"), 200, {{"data", 1}});
        awaitTask(http->get(QStringLiteral("/v1/any"), true));
        const auto later = server->requestsTo(QStringLiteral("/v1/any"));
        QCOMPARE(later.size(), size_t(1));
        // The later request carries no cookie header at all.
        QCOMPARE(later.front().header("cookie"), QByteArray());
    }

    void redirectsAreFollowedAtMostFiveTimes()
    {
        // Builds the chain r0 → r1 → … → r6: r0 to r5 each answer 302 to the next path.
        for (int hop = 0; hop < 6; ++hop) {
            ScriptedAnswer redirect;
            redirect.path = QStringLiteral("/v1/r%1").arg(hop);
            redirect.reply.status = 302;
            redirect.reply.headers = {{"Location", QStringLiteral("/v1/r%1").arg(hop + 1).toLatin1()}};
            redirect.times = 0;
            server->script(redirect);
        }
        server->answer("GET", QStringLiteral("/v1/r6"), 200, {{"arrived", true}}, 0);
        // Five redirects in a row are followed.
        QCOMPARE(awaitTask(http->get(QStringLiteral("/v1/r1"), true)).data, nlohmann::json({{"arrived", true}}));

        // A sixth is not: the client stops at the sixth redirect answer, which it hands over as a
        // refusal, and never asks for its target.
        server->clearRequests();
        // Starting at r0 adds one more hop: r0, r1, r2, r3 and r4 are followed, and r5's 302 is
        // the sixth redirect, handed back as the failure.
        auto failure = failureOf(http->get(QStringLiteral("/v1/r0"), true));
        QVERIFY(failure);
        QCOMPARE(int(failure->kind()), int(HttpFailureKind::badResponse));
        QVERIFY(failure->response());
        QCOMPARE(failure->response()->statusCode, 302);
        // Qt's transport may send a request again on a fresh connection when the server closes the
        // kept-alive one first (seen under load); what counts is which hops were asked.
        QStringList asked;
        for (const auto &request : server->requests())
            asked << request.path;
        // removeDuplicates keeps each path's first occurrence, so the order of the hops is kept
        // for the comparison.
        asked.removeDuplicates();
        QCOMPARE(asked, (QStringList{"/v1/r0", "/v1/r1", "/v1/r2", "/v1/r3", "/v1/r4", "/v1/r5"}));
    }

    // The bearer token goes only where the back end is (scheme, host and port): a redirect that
    // leaves it is followed without the token, and once off it stays off for the rest of the
    // chain, also where the chain comes back. The hops: "here" is the back end, "port" a second
    // server on another port, "host" the back end under another host name.
    void credentialsStayAtTheOrigin_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        // Hop names: "here" is the back end, "port" a second server, "host" the back end under
        // another host name.
        QTest::addColumn<QStringList>("hops"); // after the first request, which goes "here"
        QTest::addColumn<QList<bool>>("token"); // whether each hop after the first sees the token
        QTest::addColumn<QByteArray>("lastMethod");
        QTest::newRow("same origin") << QByteArray("GET") << 302 << QStringList{"here", "here"}
                                     << QList<bool>{true, true} << QByteArray("GET");
        QTest::newRow("other port") << QByteArray("GET") << 301 << QStringList{"port"} << QList<bool>{false}
                                    << QByteArray("GET");
        QTest::newRow("other host") << QByteArray("GET") << 302 << QStringList{"host"} << QList<bool>{false}
                                    << QByteArray("GET");
        QTest::newRow("away and back") << QByteArray("GET") << 302 << QStringList{"port", "here"}
                                       << QList<bool>{false, false} << QByteArray("GET");
        QTest::newRow("POST 307 away keeps its body") << QByteArray("POST") << 307 << QStringList{"port"}
                                                      << QList<bool>{false} << QByteArray("POST");
        // A 303 turns the POST into a GET without a body, while the 307 row keeps POST and its
        // body.
        QTest::newRow("POST 303 here turns into GET") << QByteArray("POST") << 303 << QStringList{"here"}
                                                      << QList<bool>{true} << QByteArray("GET");
    }
    void credentialsStayAtTheOrigin()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QStringList, hops);
        QFETCH(QList<bool>, token);
        QFETCH(QByteArray, lastMethod);
        // The second server listens on another port, which makes a redirect to it leave the
        // origin.
        auto other = DevServerControl::startInProcess();
        QVERIFY(other);
        // Only "port" maps to the second server; "here" and "host" both reach the main one.
        const auto serverOf = [&](const QString &hop) { return hop == QLatin1String("port") ? other.get() : server.get(); };
        const auto address = [&](const QString &hop, int index) {
            QUrl url = serverOf(hop)->url();
            // "host" reaches the same server under the name localhost, so only the host name
            // differs from the back end's.
            if (hop == QLatin1String("host"))
                url.setHost(QStringLiteral("localhost"));
            url.setPath(QStringLiteral("/v1/hop%1").arg(index));
            return url;
        };
        // After the prepend, hop i is served at /v1/hop<i> by the server of hops[i]. E.g. "away
        // and back" becomes here, port, here: hop0 redirects to the second server's hop1, which
        // redirects back to hop2 on the back end.
        hops.prepend(QStringLiteral("here"));
        // Every hop except the last answers with a redirect to the next hop's full URL.
        for (int i = 0; i + 1 < hops.size(); ++i) {
            ScriptedAnswer redirect;
            redirect.path = QStringLiteral("/v1/hop%1").arg(i);
            redirect.reply.status = status;
            redirect.reply.headers = {{"Location", address(hops.at(i + 1), i + 1).toEncoded()}};
            serverOf(hops.at(i))->script(redirect);
        }
        const QString last = QStringLiteral("/v1/hop%1").arg(hops.size() - 1);
        serverOf(hops.last())->answer({}, last, 200, {{"arrived", true}});

        tokens->token = QStringLiteral("token-of-anna");
        const nlohmann::json body = {{"event_id", 7}};
        HttpResponse response;
        try {
            response = awaitTask(method == "GET" ? http->get(QStringLiteral("/v1/hop0"), true)
                                                 : http->post(QStringLiteral("/v1/hop0"), body));
        } catch (const HttpFailure &failure) {
            // Any failure ends the slot with its message, because every row is expected to reach
            // the last hop.
            QFAIL(failure.what());
        }
        QCOMPARE(response.data, nlohmann::json({{"arrived", true}}));
        for (int i = 0; i < hops.size(); ++i) {
            const auto asked = serverOf(hops.at(i))->requestsTo(QStringLiteral("/v1/hop%1").arg(i));
            QVERIFY2(!asked.empty(), qPrintable(QStringLiteral("hop %1 was not asked").arg(i)));
            const bool sent = !authorizationOf(asked.front()).isEmpty();
            // Hop 0 always carries the token; each later hop i is checked against token[i - 1],
            // since the rows list only the hops after the first.
            QCOMPARE(sent, i == 0 || token.at(i - 1));
            if (sent)
                QCOMPARE(authorizationOf(asked.front()), QByteArray("Bearer token-of-anna"));
            // Accept stays on every hop, whether or not the token was dropped.
            QCOMPARE(asked.front().header("accept"), QByteArray("application/json"));
        }
        const auto arrived = serverOf(hops.last())->requestsTo(last).front();
        // Only the final request is checked for method and body, since the earlier hops are
        // redirects.
        QCOMPARE(arrived.method, lastMethod);
        if (lastMethod == "POST")
            QCOMPARE(nlohmann::json::parse(arrived.body.toStdString()), body);
        else
            QVERIFY(arrived.body.isEmpty());
    }

    void untrustedCertificateIsAFailure()
    {
        QFile certFile(QStringLiteral(QRV_FIXTURES_DIR "/tls/untrusted-cert.pem"));
        QFile keyFile(QStringLiteral(QRV_FIXTURES_DIR "/tls/untrusted-key.pem"));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
        // The key is read as an elliptic-curve key in PEM form, to match the fixture certificate.
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        devserver::DevServer::Options options;
        options.tls = tls;
        auto secure = DevServerControl::startInProcess(options);
        QVERIFY(secure);
        secure->answer({}, QStringLiteral("/v1/x"), 200, {{"data", 1}}, 0);
        makeClient(secure->baseUrl());
        // Confirms that the client really talks TLS to this server, so the failure below comes
        // from certificate checking.
        QVERIFY(secure->baseUrl().startsWith(QLatin1String("https://")));
        auto failure = failureOf(http->get(QStringLiteral("/v1/x"), true));
        QVERIFY(failure);
        QCOMPARE(int(failure->kind()), int(HttpFailureKind::connectionError));
        // Nothing is recorded because the handshake fails before any HTTP request reaches the
        // server.
        QVERIFY(secure->requests().empty());
    }

    void providerBuildsOneClientForTheRun()
    {
        tokens->token = QStringLiteral("from-provider");
        // Storage, session and navigator are overridden with the fixture's own objects, so the
        // built client's wiring can be compared against them.
        tk::ProviderContainer container{
            storageServiceProvider.overrideWithValue(storage),
            sessionProvider.overrideWithValue(std::make_shared<SessionService>(tokens, nullptr)),
            routeNavigatorProvider.overrideWithValue(navigator)};
        const std::shared_ptr<HttpService> client = container.read(httpServiceProvider);
        // A second read returns the same pointer: one client per container.
        QCOMPARE(container.read(httpServiceProvider), client);
        // The built client talks to the build's base URL; this one is only checked for its wiring.
        auto *rest = dynamic_cast<RestHttpService *>(client.get());
        QVERIFY(rest);
        QCOMPARE(rest->storage, std::shared_ptr<StorageService>(storage));
        QCOMPARE(rest->baseUrl(), QString::fromUtf8(build_settings::kApiBaseUrl));
    }

    // Through the application shell: the screen route beneath any dialog decides, and two
    // refusals in a row open one screen.
    void refusalsNavigate_data()
    {
        QTest::addColumn<QString>("route");
        // When set, a dialog covers the route, yet the screen route beneath it still decides.
        QTest::addColumn<bool>("dialog"); // a dialog open over the route
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("pushed");
        const QByteArray suspended(R"({"error":{"code":"ACCOUNT_SUSPENDED","message":"s"}})");
        // For a 401 the body does not matter: an empty object here and non-JSON text below both
        // lead to login.
        QTest::newRow("401 on splash") << QStringLiteral("/custom_splash_screen") << false << 401 << QByteArray("{}")
                                       << QStringLiteral("/login_screen");
        QTest::newRow("401 on home") << QStringLiteral("/home_screen") << false << 401 << QByteArray("not json")
                                     << QStringLiteral("/login_screen");
        QTest::newRow("401 on home under a dialog") << QStringLiteral("/home_screen") << true << 401 << QByteArray("{}")
                                                    << QStringLiteral("/login_screen");
        // On the login screen a 401 pushes nothing, with or without a dialog.
        QTest::newRow("401 on login") << QStringLiteral("/login_screen") << false << 401 << QByteArray("{}") << QString();
        QTest::newRow("401 on login under a dialog") << QStringLiteral("/login_screen") << true << 401
                                                     << QByteArray("{}") << QString();
        QTest::newRow("403 suspended") << QStringLiteral("/home_screen") << false << 403 << suspended
                                       << QStringLiteral("/readmission_user_screen");
        QTest::newRow("403 suspended on readmission under a dialog")
            << QStringLiteral("/readmission_user_screen") << true << 403 << suspended << QString();
        // A 403 pushes nothing unless its error code is ACCOUNT_SUSPENDED under "error"; a ban
        // code, or a code outside "error", is ignored.
        QTest::newRow("403 banned") << QStringLiteral("/event_screen") << false << 403
                                    << QByteArray(R"({"error":{"code":"BANNED_FROM_EVENT"}})") << QString();
        QTest::newRow("403 without error") << QStringLiteral("/home_screen") << false << 403 << QByteArray(R"({"code":"x"})")
                                           << QString();
        QTest::newRow("500") << QStringLiteral("/home_screen") << false << 500 << QByteArray("{}") << QString();
    }
    void refusalsNavigate()
    {
        QFETCH(QString, route);
        QFETCH(bool, dialog);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, pushed);
        // A real shell with a label for each route, starting on splash with the row's route pushed
        // over it.
        tk::Shell shell;
        QList<tk::RouteDefinition> routes;
        for (const char *name : {"/custom_splash_screen", "/home_screen", "/event_screen", "/login_screen",
                                 "/readmission_user_screen"})
            routes.append({QString::fromLatin1(name), [] { return new QLabel; }});
        shell.setRoutes(routes);
        shell.setInitialRoute(QStringLiteral("/custom_splash_screen"));
        // Zero-length transitions make route changes take effect at once.
        shell.setTransitionDuration(std::chrono::milliseconds(0));
        shell.start();
        shell.pushNamed(route);
        if (dialog)
            shell.showDialog(new QLabel(QStringLiteral("a dialog")));
        // The route stack before the refusals; the expected stack is built from it.
        const QStringList before = shell.routeNames();
        // The client is rebuilt with a navigator that drives this shell.
        makeClient(server->baseUrl(), std::make_shared<ShellRouteNavigator>(&shell));

        server->answerRaw("GET", QStringLiteral("/v1/x"), status, body, "application/json", 2);
        QVERIFY(failureOf(http->get(QStringLiteral("/v1/x"), true))); // the caller still gets the failure
        QVERIFY(failureOf(http->get(QStringLiteral("/v1/x"), true)));
        // Two identical refusals add at most one route: either the stack is unchanged, or it gains
        // exactly `pushed` on top.
        QCOMPARE(shell.routeNames(), pushed.isEmpty() ? before : before + QStringList{pushed}); // once for two answers
        // A login screen opened on a refusal carries interceptorLogout set to true as its route
        // argument.
        if (pushed == QLatin1String("/login_screen"))
            QCOMPARE(tk::Shell::routeArgument(shell.currentWidget()).toMap(),
                     (QVariantMap{{QStringLiteral("interceptorLogout"), true}}));
    }
};

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstRestHttpService)
#include "tst_rest_http_service.moc"
