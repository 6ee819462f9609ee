/*
 * Tests EventService and StatisticsService against a fake HTTP service whose handler each test
 * sets, and which records every request in http->calls so tests can check method, path, query,
 * body and the force-refresh flag. The data-driven tests feed each operation one kind of outcome:
 * a 200 that parses, another status, a body that fails to parse, a refusal or a transport failure.
 * They then check what the operation gives back: an empty optional, an EventException with a
 * GetEventErrorCode, a playEventResult, or an exception passed on. ConsoleTap captures console
 * lines so the logged failure text and its "at" line can be compared.
 */
#include "core/services/events/events_service.h"
#include "core/services/statistics_service.h"
#include "core/utils/console.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include "await_task.h"
#include "fake_http_service.h"
#include "model_fixtures.h"

// Registering both enums as metatypes lets them be QTest data columns and be read back with
// QFETCH.
Q_DECLARE_METATYPE(GetEventErrorCode)
Q_DECLARE_METATYPE(playEventResult)

namespace {

using Query = std::vector<std::pair<QString, QString>>;

// Flattens query parameters into key/text pairs in their sent order, so a comparison catches both
// a wrong order and a wrong text form: an integer page of 1 becomes "1".
Query texts(const QueryParameters &query)
{
    Query out;
    for (const auto &[key, value] : query)
        out.emplace_back(key, value.text());
    return out;
}

// A minimal list answer with one row and a meta block; the "200 without meta" row removes meta
// from it to make parsing fail.
Json eventsPage()
{
    return {{"data", Json::array({fixtures::listRow()})}, {"meta", fixtures::metaBlock()}};
}

// Runs `task` to its end and tells what it threw ("" when it returned).
template <typename T>
QString failureOf(QCoro::Task<T> task, std::optional<GetEventErrorCode> *code = nullptr)
{
    try {
        awaitTask(std::move(task));
    } catch (const EventException &e) {
        // Only EventException carries a code, so `code` is written for that kind alone and stays
        // untouched otherwise; callers passing nullptr just learn the kind.
        if (code)
            *code = e.errorCode;
        return QStringLiteral("EventException");
    } catch (const JsonParseError &) {
        return QStringLiteral("JsonParseError");
    } catch (...) {
        return QStringLiteral("other");
    }
    return {};
}

} // namespace

class TestEventsService : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeHttpService> http;

private slots:
    void init() { http = std::make_shared<FakeHttpService>(); }

    // The page index is sent one-based and the status list joined with commas: index 0 goes out as
    // page=1, and index 2 as page=3.
    void eventsAdminRequest()
    {
        EventService service(http);
        http->handler = [](const auto &) { return FakeHttpService::answer(200, eventsPage()); };
        const auto page = awaitTask(service.getEventsAdmin({0, 4, 5}, 0));
        QVERIFY(page);
        QCOMPARE(page->data().size(), 1);
        QCOMPARE(http->calls[0].method, QByteArray("GET"));
        QCOMPARE(http->calls[0].path, QStringLiteral("/v1/events/admin"));
        // The admin list must bypass any cached answer, so the request is marked force-refresh.
        QVERIFY(http->calls[0].forceRefresh);
        QCOMPARE(texts(http->calls[0].query), (Query{{"page", "1"}, {"status", "0,4,5"}}));
        awaitTask(service.getEventsAdmin({0, 4, 5}, 2));
        QCOMPARE(texts(http->calls[1].query)[0].second, QStringLiteral("3"));
    }

    // What the list, member and statistics operations give for each kind of outcome.
    void noneUnlessA200ThatParses_data()
    {
        QTest::addColumn<int>("outcome"); // 0: 200 parses, 1: 204, 2: 200 that fails to parse, 3: 500, 4: no network
        QTest::addColumn<bool>("present");
        QTest::newRow("200") << 0 << true;
        QTest::newRow("204") << 1 << false;
        QTest::newRow("200 without meta") << 2 << false;
        QTest::newRow("500") << 3 << false;
        QTest::newRow("no network") << 4 << false;
    }
    // All three operations run against one handler and must agree: only a 200 whose body parses
    // yields a value, while other statuses, refusals, transport failures and parse failures all
    // yield an empty optional rather than throwing.
    void noneUnlessA200ThatParses()
    {
        QFETCH(int, outcome);
        QFETCH(bool, present);
        http->handler = [outcome](const FakeHttpService::Call &call) {
            // The handler shapes the body by path, so each operation gets something it can parse:
            // statistics data for the stats path, a member row for getUsersEvent, an events page
            // otherwise.
            Json body = call.path == u"/v1/stats/event" ? Json{{"data", fixtures::statisticsData()}} : eventsPage();
            if (call.path.endsWith(u"getUsersEvent"))
                body["data"] = Json::array({fixtures::memberRow()});
            switch (outcome) {
            case 1:
                return FakeHttpService::answer(204, body);
            case 2:
                // Dropping meta and turning data into an object makes the body unparseable for
                // every one of the three operations.
                body.erase("meta");
                body["data"] = Json::object();
                return FakeHttpService::answer(200, body);
            case 3:
                throw FakeHttpService::refusal(500);
            case 4:
                throw FakeHttpService::transportFailure();
            }
            return FakeHttpService::answer(200, body);
        };
        EventService events(http);
        StatisticsService statistics(http);
        QCOMPARE(awaitTask(events.getEventsAdmin({0, 4, 5}, 0)).has_value(), present);
        QCOMPARE(awaitTask(events.getEventMembers(1, {0, 0}, {}, "name", 0, std::nullopt)).has_value(), present);
        const auto stats = awaitTask(statistics.getSingleEventStatistics(12));
        QCOMPARE(stats.has_value(), present);
        // Only checked when present, since the parsed fixture must expose its subscriber count of
        // 9.
        if (stats)
            QCOMPARE(stats->subscribersCount(), 9);
        // The statistics call is the last one made; its event id travels as a query parameter,
        // with no request body.
        QCOMPARE(texts(http->calls.back().query), (Query{{"event_id", "12"}}));
        QVERIFY(std::holds_alternative<std::monostate>(http->calls.back().body));
    }

    void singleEventErrors_data()
    {
        QTest::addColumn<int>("status"); // 0: no network
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<GetEventErrorCode>("code");
        QTest::newRow("404 whatever the body") << 404 << QByteArray(R"({"error": {"code": "BANNED_FROM_EVENT"}})")
                                               << GetEventErrorCode::ERROR_EVENT_CLOSED;
        QTest::newRow("404 not JSON") << 404 << QByteArray() << GetEventErrorCode::ERROR_EVENT_CLOSED;
        QTest::newRow("403 banned") << 403 << QByteArray(R"({"error": {"code": "BANNED_FROM_EVENT"}})")
                                    << GetEventErrorCode::ERROR_USER_BANNED_FROM_EVENT;
        QTest::newRow("403 suspended, admin")
            << 403 << QByteArray(R"({"error": {"code": "EVENT_SUSPENDED_BY_STAFF", "is_current_user_admin": true}})")
            << GetEventErrorCode::ERROR_EVENT_SUSPENDED_BY_STAFF_ADMIN;
        QTest::newRow("403 suspended, not admin")
            << 403 << QByteArray(R"({"error": {"code": "EVENT_SUSPENDED_BY_STAFF", "is_current_user_admin": false}})")
            << GetEventErrorCode::ERROR_EVENT_SUSPENDED_BY_STAFF;
        QTest::newRow("403 suspended, admin as 1")
            << 403 << QByteArray(R"({"error": {"code": "EVENT_SUSPENDED_BY_STAFF", "is_current_user_admin": 1}})")
            << GetEventErrorCode::ERROR_EVENT_SUSPENDED_BY_STAFF;
        QTest::newRow("403 suspended, admin absent") << 403 << QByteArray(R"({"error": {"code": "EVENT_SUSPENDED_BY_STAFF"}})")
                                                     << GetEventErrorCode::ERROR_EVENT_SUSPENDED_BY_STAFF;
        QTest::newRow("403 account suspended") << 403 << QByteArray(R"({"error": {"code": "ACCOUNT_SUSPENDED"}})")
                                               << GetEventErrorCode::ERROR_GENERIC;
        QTest::newRow("403 code not text") << 403 << QByteArray(R"({"error": {"code": 5}})") << GetEventErrorCode::ERROR_GENERIC;
        QTest::newRow("403 no body") << 403 << QByteArray() << GetEventErrorCode::ERROR_GENERIC;
        QTest::newRow("500") << 500 << QByteArray() << GetEventErrorCode::ERROR_GENERIC;
        QTest::newRow("no network") << 0 << QByteArray() << GetEventErrorCode::ERROR_GENERIC;
    }
    // Single-event failures map to codes: any 404 means closed whatever its body, a 403 is read by
    // error.code, and the suspended-by-staff admin variant needs is_current_user_admin to be the
    // boolean true (1 or absent gives the plain suspended code). Other codes, non-text codes,
    // empty bodies, 500 and no network give ERROR_GENERIC.
    void singleEventErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(GetEventErrorCode, code);
        // Capturing by reference is sound only because the handler runs inside awaitTask while the
        // fetched values are still in scope.
        http->handler = [&](const auto &) -> HttpResponse {
            if (status == 0)
                throw FakeHttpService::transportFailure();
            // An empty body column is sent as a JSON string rather than an error object, so the
            // code reader must cope with a body that is not a map.
            throw FakeHttpService::refusal(status, body.isEmpty() ? Json("<html>Not Found</html>") : decodeJson(body.toStdString()));
        };
        EventService service(http);
        std::optional<GetEventErrorCode> thrown;
        ConsoleTap console;
        QCOMPARE(failureOf(service.getSingleEvent(12), &thrown), QStringLiteral("EventException"));
        QVERIFY(thrown);
        // Comparing through toString makes a mismatch print readable names instead of raw enum
        // numbers.
        QCOMPARE(toString(*thrown), toString(code));
        // The failure's text and where it happened, on the console.
        const HttpFailure failure = status == 0 ? FakeHttpService::transportFailure() : FakeHttpService::refusal(status);
        const QString text = QString::fromUtf8(failure.what());
        // Exactly two lines: the failure's own text, then the operation, method and path it
        // happened at.
        QCOMPARE(console.lines, (QStringList{text, QStringLiteral("    at EventService.getSingleEvent (GET /v1/events/12)")}));
        QCOMPARE(http->calls[0].path, QStringLiteral("/v1/events/12"));
        QVERIFY(http->calls[0].forceRefresh);
    }

    // Only 200 counts as an answer: a 203 with the same good body gives an empty result.
    void singleEventAnswers()
    {
        EventService service(http);
        http->handler = [](const auto &) { return FakeHttpService::answer(200, fixtures::oneEventAnswer()); };
        QCOMPARE(awaitTask(service.getSingleEvent(12))->id(), 12);
        http->handler = [](const auto &) { return FakeHttpService::answer(203, fixtures::oneEventAnswer()); };
        QVERIFY(!awaitTask(service.getSingleEvent(12)));
        // A body the parser refuses is passed on as it is, not turned into an EventException.
        http->handler = [](const auto &) { return FakeHttpService::answer(200, Json{{"data", {{"event", {{"data", Json::array()}}}}}}); };
        ConsoleTap console;
        QCOMPARE(failureOf(service.getSingleEvent(12)), QStringLiteral("JsonParseError"));
        // A parse failure is logged as two lines, first the parser's message (which starts with
        // the failing path under "data."), then the same "at" line as HTTP failures.
        QCOMPARE(console.lines.size(), 2);
        QVERIFY(console.lines[0].startsWith(QLatin1String("data.")));
        QCOMPARE(console.lines[1], QStringLiteral("    at EventService.getSingleEvent (GET /v1/events/12)"));
    }

    void playEvent_data()
    {
        QTest::addColumn<int>("status"); // 0: no network
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<playEventResult>("result");
        QTest::newRow("200") << 200 << QByteArray("{}") << playEventResult::SUCCESS;
        QTest::newRow("201") << 201 << QByteArray("{}") << playEventResult::FAILED;
        QTest::newRow("409 already online") << 409 << QByteArray(R"({"error": {"code": "EVENT_ALREADY_ONLINE"}})")
                                            << playEventResult::EVENT_ALREADY_ONLINE;
        QTest::newRow("409 other code") << 409 << QByteArray(R"({"error": {"code": "NOPE"}})") << playEventResult::FAILED;
        QTest::newRow("500 without body") << 500 << QByteArray() << playEventResult::FAILED;
        QTest::newRow("no network") << 0 << QByteArray() << playEventResult::FAILED;
    }
    // Only 200 is SUCCESS (201 is FAILED). A 409 is EVENT_ALREADY_ONLINE only when error.code says
    // so, and every other failure, including no network, is FAILED.
    void playEvent()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(playEventResult, result);
        http->handler = [&](const auto &) {
            if (status == 0)
                throw FakeHttpService::transportFailure();
            const Json data = body.isEmpty() ? Json() : decodeJson(body.toStdString());
            // Statuses of 300 and above are thrown as refusals, so playEvent meets them as
            // failures; lower ones come back as ordinary answers.
            if (status >= 300)
                throw FakeHttpService::refusal(status, data);
            return FakeHttpService::answer(status, data);
        };
        EventService service(http);
        // Both sides are cast to int because the enum values are compared as numbers here.
        QCOMPARE(int(awaitTask(service.playEvent(12, QStringLiteral("f3a1")))), int(result));
        QCOMPARE(http->calls[0].path, QStringLiteral("/v1/events/admin/play"));
        // The event id and device id go in a JSON body, not in the query.
        QCOMPARE(std::get<Json>(http->calls[0].body), (Json{{"event_id", 12}, {"device_uuid", "f3a1"}}));
    }

    // A failure that is neither an HTTP refusal nor a transport failure is not turned into FAILED;
    // it leaves playEvent as it was thrown.
    void playEventPassesOnOtherFailures()
    {
        http->handler = [](const auto &) -> HttpResponse { throw std::runtime_error("key store locked"); };
        EventService service(http);
        QCOMPARE(failureOf(service.playEvent(12, QStringLiteral("u"))), QStringLiteral("other"));
    }

    void outcomeOperations_data()
    {
        QTest::addColumn<int>("status"); // 0: no network
        QTest::addColumn<int>("outcome"); // 1 true, 0 false, -1 none
        QTest::newRow("200") << 200 << 1;
        QTest::newRow("202") << 202 << 0;
        QTest::newRow("500") << 500 << -1;
        QTest::newRow("no network") << 0 << -1;
    }
    // Each of these operations gives true only for 200, false for any other success status such as
    // 202, and no value for refusals and transport failures.
    void outcomeOperations()
    {
        QFETCH(int, status);
        QFETCH(int, outcome);
        http->handler = [&](const auto &) {
            if (status == 0)
                throw FakeHttpService::transportFailure();
            if (status >= 300)
                throw FakeHttpService::refusal(status);
            return FakeHttpService::answer(status, Json::object());
        };
        // 1 true, 0 false, -1 none
        const auto code = [](std::optional<bool> value) { return value ? int(*value) : -1; };
        EventService service(http);
        QCOMPARE(code(awaitTask(service.pauseEvent(12))), outcome);
        QCOMPARE(code(awaitTask(service.banUser(12, 301))), outcome);
        QCOMPARE(code(awaitTask(service.revokeBanUser(12, 301))), outcome);
        QCOMPARE(http->calls[0].path, QStringLiteral("/v1/events/admin/pause"));
        QCOMPARE(std::get<Json>(http->calls[0].body), (Json{{"event_id", 12}}));
        // Ban and revoke-ban put both ids in the query and send no body, unlike pause, which sends
        // its event id as JSON.
        for (std::size_t i : {1u, 2u}) {
            QCOMPARE(http->calls[i].path, i == 1 ? QStringLiteral("/v1/events/admin/ban") : QStringLiteral("/v1/events/admin/revokeBan"));
            QCOMPARE(texts(http->calls[i].query), (Query{{"event_id", "12"}, {"user_id", "301"}}));
            QVERIFY(std::holds_alternative<std::monostate>(http->calls[i].body));
        }
    }

    // The two chips add members= and suspended= with empty values when set. Search is sent only
    // when present and non-empty, and genders are mapped to numbers (female 1, male 2, transgender
    // 3, non_binary 4, not_declared 0) whatever their case, as the "Male" row shows; an empty
    // gender list still sends an empty genders=. Page index 2 goes out as page=3.
    void memberQuery_data()
    {
        QTest::addColumn<QList<int>>("chips");
        QTest::addColumn<QVariant>("search"); // null: none
        QTest::addColumn<QStringList>("genders");
        QTest::addColumn<QStringList>("expected"); // key=value in order
        const QStringList standard{"female", "male", "transgender", "non_binary", "not_declared"};
        QTest::newRow("members, no search") << QList<int>{1, 0} << QVariant() << standard
                                            << QStringList{"event_id=12", "page=3", "sort_by=name", "members=", "genders=1,2,3,4,0"};
        QTest::newRow("suspended, three letters") << QList<int>{0, 1} << QVariant("ann") << standard
            << QStringList{"event_id=12", "page=3", "sort_by=name", "suspended=", "search=ann", "genders=1,2,3,4,0"};
        QTest::newRow("empty search, no genders") << QList<int>{0, 0} << QVariant("") << QStringList{}
                                                  << QStringList{"event_id=12", "page=3", "sort_by=name", "genders="};
        QTest::newRow("both chips") << QList<int>{1, 1} << QVariant() << QStringList{"Male"}
                                    << QStringList{"event_id=12", "page=3", "sort_by=name", "members=", "suspended=", "genders=2"};
    }
    void memberQuery()
    {
        QFETCH(QList<int>, chips);
        QFETCH(QVariant, search);
        QFETCH(QStringList, genders);
        QFETCH(QStringList, expected);
        http->handler = [](const auto &) {
            return FakeHttpService::answer(200, Json{{"data", Json::array({fixtures::memberRow()})}, {"meta", fixtures::metaBlock()}});
        };
        EventService service(http);
        const auto page = awaitTask(service.getEventMembers(
            12, chips, genders, QStringLiteral("name"), 2, search.isValid() ? std::optional<QString>(search.toString()) : std::nullopt));
        QVERIFY(page);
        QCOMPARE(page->data()[0].id(), 301);
        QStringList sent;
        // Joining each pair as key=value makes a wrong order or value show plainly in the QCOMPARE
        // output.
        for (const auto &[key, value] : texts(http->calls[0].query))
            sent << key + u'=' + value;
        QCOMPARE(sent, expected);
        QCOMPARE(http->calls[0].path, QStringLiteral("/v1/events/admin/getUsersEvent"));
        QVERIFY(std::holds_alternative<std::monostate>(http->calls[0].body));
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// lives in this .cpp file.
QTEST_GUILESS_MAIN(TestEventsService)
#include "tst_events_service.moc"
