/*
 * Tests CurrentUserNotifier, which loads the signed-in user's profile over HTTP and publishes it
 * to listeners, against a fake session and a fake HTTP service. init builds fresh fakes for every
 * test, records each published value as a user id or none, and answers every request with a
 * profile for id 41. Each test then swaps the HTTP handler or the session flags to drive a load
 * into one outcome, and checks what was requested, what state() and user hold, and which values
 * were published.
 */
#include "core/providers/auth/current_user_provider.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include "await_task.h"
#include "fake_http_service.h"
#include "model_fixtures.h"

namespace {

// Session double whose token, refresh failure and deletion failure are set by each test; clears
// counts deletion attempts, failed ones included.
class FakeSession : public SessionService {
public:
    FakeSession() : SessionService(nullptr, nullptr) {}
    std::optional<QString> token = QStringLiteral("id-token");
    bool failToken = false;
    bool keyStoreUnreachable = false;
    int clears = 0;

    QCoro::Task<std::optional<QString>> getSessionToken() override
    {
        // Throwing inside the coroutine makes the awaited task fail, standing in for a failed
        // token refresh.
        if (failToken)
            throw std::runtime_error("token refresh failed");
        std::optional<QString> answer = token; // QCoro moves from an lvalue handed to co_return
        co_return answer;
    }
    QCoro::Task<> clearSessionToken() override
    {
        // Counted before the possible throw, so a failed deletion still counts as one attempt.
        ++clears;
        if (keyStoreUnreachable)
            throw std::runtime_error("the key store cannot be reached");
        token.reset();
        co_return;
    }
};

// Builds a 200 answer with the full fixture profile under data.user and its id replaced, so tests
// can tell loads apart.
HttpResponse profileAnswer(qint64 id)
{
    Json user = fixtures::fullProfile();
    user["id"] = id;
    return FakeHttpService::answer(200, Json{{"data", {{"user", user}}}});
}

// Loads and tells whether the load failed.
bool loadFails(CurrentUserNotifier &notifier)
{
    try {
        awaitTask(notifier.loadCurrentUser());
    } catch (...) {
        return true;
    }
    return false;
}

// The status of the HTTP failure that the load ended with; 0 when it did not fail with one.
int failedStatus(CurrentUserNotifier &notifier)
{
    try {
        awaitTask(notifier.loadCurrentUser());
    } catch (const HttpFailure &failure) {
        // An HttpFailure without a response gives -1, which keeps it apart from the 0 of a load
        // that did not fail with an HttpFailure.
        return failure.response() ? failure.response()->statusCode : -1;
    } catch (...) {
    }
    return 0;
}

} // namespace

class TestCurrentUserNotifier : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeSession> session;
    std::shared_ptr<FakeHttpService> http;
    std::shared_ptr<CurrentUserNotifier> notifier;
    QList<std::optional<qint64>> published;

    // Compares the values published since the last check, then empties the record so the next
    // check sees only new ones.
    void publishedIds(const QList<std::optional<qint64>> &expected)
    {
        QCOMPARE(published, expected);
        published.clear();
    }

private slots:
    void init()
    {
        session = std::make_shared<FakeSession>();
        http = std::make_shared<FakeHttpService>();
        notifier = std::make_shared<CurrentUserNotifier>(session, http);
        published.clear();
        // Records each published state as the user's id, or none when the notifier publishes no
        // user.
        notifier->addListener([this](const auto &, const std::optional<CurrentUser> &next) {
            published << (next ? std::optional<qint64>(next->id()) : std::nullopt);
        });
        http->handler = [](const auto &) { return profileAnswer(41); };
    }

    void loadPublishesTheProfile()
    {
        QVERIFY(!loadFails(*notifier));
        QCOMPARE(http->calls.size(), 1u);
        QCOMPARE(http->calls[0].path, QStringLiteral("/v1/profile/me"));
        // The profile request must carry the forceRefresh flag.
        QVERIFY(http->calls[0].forceRefresh);
        QCOMPARE(notifier->user->id(), 41);
        QCOMPARE(notifier->state()->name().value_or(QString()), QStringLiteral("Mario"));
        publishedIds({41});
    }

    void nobodySignedIn()
    {
        // Without a token the load succeeds with no request made and nothing published.
        session->token.reset();
        QVERIFY(!loadFails(*notifier));
        QVERIFY(http->calls.empty());
        QVERIFY(!notifier->state());
        publishedIds({});
    }

    void unauthorizedClearsTheSession_data()
    {
        QTest::addColumn<bool>("keyStoreUnreachable");
        QTest::newRow("key store reached") << false;
        // The deletion's failure is logged; nobody stays published and the caller gets the 401.
        QTest::newRow("key store unreachable") << true;
    }
    void unauthorizedClearsTheSession()
    {
        QFETCH(bool, keyStoreUnreachable);
        QVERIFY(!loadFails(*notifier));
        // The failure is armed only after a first successful load, so the 401 is checked against a
        // published profile.
        session->keyStoreUnreachable = keyStoreUnreachable;
        http->handler = [](const auto &) -> HttpResponse { throw FakeHttpService::refusal(401); };
        // Enables the qrv.log categories so the deletion warning is emitted and matched by
        // ignoreMessage; the rules are reset right after the call.
        QLoggingCategory::setFilterRules(QStringLiteral("qrv.log*=true"));
        if (keyStoreUnreachable)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "session token could not be deleted: the key store cannot be reached$")));
        QCOMPARE(failedStatus(*notifier), 401);
        QLoggingCategory::setFilterRules(QString());
        // A 401 makes exactly one deletion attempt, whether or not it fails, and publishes none
        // while user keeps the earlier profile.
        QCOMPARE(session->clears, 1);
        QVERIFY(!notifier->state());
        QCOMPARE(notifier->user->id(), 41); // the earlier profile stays in `user`
        publishedIds({41, std::nullopt});
    }

    // Failures other than 401 leave the session alone and republish what was held: none before any
    // successful load, the kept profile for id 41 after one.
    void otherHttpFailuresRepublishTheKeptProfile()
    {
        http->handler = [](const auto &) -> HttpResponse { throw FakeHttpService::transportFailure(); };
        QVERIFY(loadFails(*notifier));
        publishedIds({std::nullopt}); // nothing loaded yet: none again
        http->handler = [](const auto &) { return profileAnswer(41); };
        QVERIFY(!loadFails(*notifier));
        http->handler = [](const auto &) -> HttpResponse { throw FakeHttpService::refusal(500); };
        QVERIFY(loadFails(*notifier));
        QCOMPARE(session->clears, 0);
        QCOMPARE(notifier->state()->id(), 41);
        publishedIds({41, 41});
    }

    void otherFailuresChangeNothing_data()
    {
        QTest::addColumn<int>("kind"); // 0 token query fails, 1 profile refused by the parser, 2 no "user", 3 204
        QTest::addColumn<bool>("fails");
        QTest::newRow("token query") << 0 << true;
        QTest::newRow("bad profile") << 1 << true;
        QTest::newRow("no user object") << 2 << true;
        QTest::newRow("204") << 3 << false;
    }
    // Kind 0 makes the token query throw, 1 answers a profile the parser refuses, 2 answers
    // without a user object, 3 answers 204; the first three fail the load and 204 does not, but
    // none of them changes user or state, nor publishes anything.
    void otherFailuresChangeNothing()
    {
        QFETCH(int, kind);
        QFETCH(bool, fails);
        QVERIFY(!loadFails(*notifier));
        publishedIds({41});
        session->failToken = kind == 0;
        http->handler = [kind](const auto &) {
            if (kind == 1)
                return FakeHttpService::answer(200, Json{{"data", {{"user", {{"id", 2}, {"is_staff", true}}}}}});
            if (kind == 2)
                return FakeHttpService::answer(200, Json{{"data", {{"users", Json::array()}}}});
            return FakeHttpService::answer(204, Json());
        };
        QCOMPARE(loadFails(*notifier), fails);
        QCOMPARE(notifier->user->id(), 41);
        QCOMPARE(notifier->state()->id(), 41);
        publishedIds({});
    }

    void destroyKeepsUser()
    {
        QVERIFY(!loadFails(*notifier));
        // destroy clears the session once and publishes none, but user keeps the last profile.
        awaitTask(notifier->destroy());
        QCOMPARE(session->clears, 1);
        QVERIFY(!notifier->state());
        QCOMPARE(notifier->user->id(), 41);
        publishedIds({41, std::nullopt});
    }
};

QTEST_GUILESS_MAIN(TestCurrentUserNotifier)
#include "tst_current_user_notifier.moc"
