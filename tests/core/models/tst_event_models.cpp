/*
 * Checks the event parsers: EventModel from a list row, Event from a single-event answer envelope,
 * and PaginatedResponseEvents, which wraps rows together with a meta block. Acceptance tables edit
 * one key of a fixture with patched and compare the message returned by parseError; an empty
 * string means the edit must parse. Messages carry the JSON path down to the failing member, so
 * they also confirm that errors in nested items keep their index. The envelope tests patch members
 * of the answer's data object rather than the event itself.
 */
#include "core/models/event.h"
#include "core/models/event_model.h"
#include "core/models/paginated_events_model.h"

#include <QtTest>

#include "model_fixtures.h"

using namespace fixtures;

class TestEventModels : public QObject {
    Q_OBJECT
private slots:
    // Banners keep their list order. The custom icon and the user's status are picked out of the
    // media and users lists, and the dates are compared as plain QDateTime values built from date
    // and time.
    void listRowParses()
    {
        const EventModel e = EventModel::fromJson(listRow());
        QCOMPARE(e.id(), 12);
        QCOMPARE(e.name(), QStringLiteral("Summer night"));
        QCOMPARE(e.status(), 4);
        QCOMPARE(e.address(), QStringLiteral("Via Roma 1"));
        QCOMPARE(e.startDate(), QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
        QCOMPARE(e.endDate(), QDateTime(QDate(2026, 6, 2), QTime(0, 0)));
        QCOMPARE(e.likes(), 3);
        QCOMPARE(e.subscribersCount(), 40);
        QCOMPARE(e.iconId().value_or(-1), 2);
        QVERIFY(e.isAdmin());
        QCOMPARE(e.banners().size(), 2);
        QCOMPARE(e.banners()[0].originalUrl(), QStringLiteral("b1"));
        QCOMPARE(e.banners()[1].originalUrl(), QStringLiteral("b2"));
        QCOMPARE(e.customIcon()->originalUrl(), QStringLiteral("i1"));
        QCOMPARE(e.userStatus().value_or(-1), 1);
        QCOMPARE(e.checksCount(), 9);
    }

    // The list row is lenient about counters but strict about types. likes and subscribers_count
    // may be absent or null, while media is required but may be empty.
    void listRowAcceptance_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value"); // "-" removes the key
        QTest::addColumn<QString>("error");    // empty: parses
        QTest::newRow("likes absent") << QByteArray("likes") << QByteArray("-") << QString();
        QTest::newRow("likes null") << QByteArray("likes") << QByteArray("null") << QString();
        QTest::newRow("subscribers absent") << QByteArray("subscribers_count") << QByteArray("-") << QString();
        QTest::newRow("media absent") << QByteArray("media") << QByteArray("-") << "row.media: required list is absent";
        QTest::newRow("media []") << QByteArray("media") << QByteArray("[]") << QString();
        QTest::newRow("users []") << QByteArray("users") << QByteArray("[]") << QString();
        // A users entry needs an integer status, and a non-object entry fails. An empty users list
        // simply leaves userStatus empty.
        QTest::newRow("users [{status 2}]") << QByteArray("users") << QByteArray(R"([{"status": 2}])") << QString();
        QTest::newRow("users [{}]") << QByteArray("users") << QByteArray("[{}]")
                                    << "row.users[0].status: required integer is absent";
        QTest::newRow("users [3]") << QByteArray("users") << QByteArray("[3]") << "row.users[0]: expected object, found integer";
        // distance must be a JSON floating-point value: 1.5 passes, the integer 1 is rejected, and
        // absence is allowed.
        QTest::newRow("distance 1.5") << QByteArray("distance") << QByteArray("1.5") << QString();
        QTest::newRow("distance 1") << QByteArray("distance") << QByteArray("1")
                                    << "row.distance: expected floating-point number, found integer";
        QTest::newRow("distance absent") << QByteArray("distance") << QByteArray("-") << QString();
        // lat is the reverse: it must arrive as text holding a number. "45.1" parses, while the
        // bare number 45.1 and "4x" fail.
        QTest::newRow("lat 45.1 as text") << QByteArray("lat") << QByteArray("\"45.1\"") << QString();
        QTest::newRow("lat letters") << QByteArray("lat") << QByteArray("\"4x\"") << "row.lat: text is not a number text";
        QTest::newRow("lat number") << QByteArray("lat") << QByteArray("45.1")
                                    << "row.lat: expected number text, found floating-point number";
        QTest::newRow("score absent") << QByteArray("score") << QByteArray("-") << QString();
        // is_reserved is an integer flag and is_admin is a true boolean. Giving either one the
        // other JSON kind fails.
        QTest::newRow("is_reserved boolean") << QByteArray("is_reserved") << QByteArray("true")
                                             << "row.is_reserved: expected integer, found boolean";
        QTest::newRow("is_admin 1") << QByteArray("is_admin") << QByteArray("1") << "row.is_admin: expected boolean, found integer";
        QTest::newRow("checks_count absent") << QByteArray("checks_count") << QByteArray("-")
                                             << "row.checks_count: required integer is absent";
        // end_date is checked as a calendar date, so an impossible day such as June 31 fails even
        // though the text has the date shape.
        QTest::newRow("end_date bad") << QByteArray("end_date") << QByteArray("\"2026-06-31\"")
                                      << "row.end_date: text is not a date text";
    }
    void listRowAcceptance()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        const Json row = patched(listRow(), key, value);
        // The "row" path passed to fromJson begins every message in this table.
        QCOMPARE(parseError([&] { EventModel::fromJson(row, QStringLiteral("row")); }), error);
    }

    // An absent likes and a null subscribers_count both read as 0. Empty media and users lists
    // give no banners, no icon and no status.
    void listRowDefaultsAndSelections()
    {
        Json row = listRow();
        row.erase("likes");
        row["subscribers_count"] = nullptr;
        row["media"] = Json::array();
        row["users"] = Json::array();
        const EventModel e = EventModel::fromJson(row);
        QCOMPARE(e.likes(), 0);
        QCOMPARE(e.subscribersCount(), 0);
        QVERIFY(e.banners().isEmpty());
        QVERIFY(!e.customIcon());
        QVERIFY(!e.userStatus());
        // This parses even though the second entry lacks status, which fails when it is the first
        // entry. userStatus takes its value from the first entry.
        row["users"] = decodeJson(R"([{"status": 2}, {}])");
        QCOMPARE(EventModel::fromJson(row).userStatus().value_or(-1), 2);
    }

    // A page parses only as a whole. One bad row or a bad meta block fails the whole page, and the
    // row index appears in the message.
    void pageParsesOrFailsAsAWhole()
    {
        Json page = {{"data", Json::array({listRow(), listRow()})}, {"meta", metaBlock()}};
        const PaginatedResponseEvents parsed = PaginatedResponseEvents::fromJson(page);
        QCOMPARE(parsed.data().size(), 2);
        QCOMPARE(parsed.meta().perPage(), 15);
        QCOMPARE(parsed.meta().total(), 40);

        Json withoutPath = page;
        withoutPath["meta"].erase("path");
        // No path is given to fromJson here, so messages start at the member name with no prefix.
        QCOMPARE(parseError([&] { PaginatedResponseEvents::fromJson(withoutPath); }), "meta.path: required text is absent");
        Json badRow = page;
        // Removing original_url from the third media item of the second row is reported with both
        // indices, as data[1].media[2].original_url.
        badRow["data"][1]["media"][2].erase("original_url");
        QCOMPARE(parseError([&] { PaginatedResponseEvents::fromJson(badRow); }),
                 "data[1].media[2].original_url: required text is absent");
        Json noMeta = page;
        noMeta.erase("meta");
        QCOMPARE(parseError([&] { PaginatedResponseEvents::fromJson(noMeta); }), "meta: required object is absent");
        // When the root is a list instead of an object, the message has no path prefix at all.
        QCOMPARE(parseError([&] { PaginatedResponseEvents::fromJson(Json::array()); }), "expected object, found list");
    }

    // start_time and end_time come back on 2023-05-01 with the parsed time of day, separate from
    // start_date. The banners list is empty while the custom icon is still found.
    void oneEventParses()
    {
        const Event e = Event::fromJson(oneEventAnswer());
        QCOMPARE(e.id(), 12);
        QCOMPARE(e.name(), QStringLiteral("Summer night"));
        QCOMPARE(e.description().value_or(QString()), QStringLiteral("Open air"));
        QCOMPARE(e.status(), 2);
        QVERIFY(!e.isOnline());
        QCOMPARE(e.address(), QStringLiteral("Via Roma 1"));
        QCOMPARE(e.startDate(), QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
        QCOMPARE(e.startTime().value_or(QDateTime()), QDateTime(QDate(2023, 5, 1), QTime(18, 30)));
        QCOMPARE(e.endTime().value_or(QDateTime()), QDateTime(QDate(2023, 5, 1), QTime(23, 0)));
        QVERIFY(!e.iconId());
        QVERIFY(e.isReserved());
        QVERIFY(e.banners().isEmpty());
        QCOMPARE(e.customIcon()->originalUrl(), QStringLiteral("i1"));
    }

    // The error paths show that the event sits at data.event.data[0] inside the answer envelope.
    void oneEventAcceptance_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value"); // "-" removes the key
        QTest::addColumn<QString>("error");
        // start_time accepts an "09:00" style text or absence. "9am" and a full date are rejected
        // as not a time of day.
        QTest::newRow("start_time 09:00") << QByteArray("start_time") << QByteArray("\"09:00\"") << QString();
        QTest::newRow("start_time absent") << QByteArray("start_time") << QByteArray("-") << QString();
        QTest::newRow("start_time 9am") << QByteArray("start_time") << QByteArray("\"9am\"")
                                        << "data.event.data[0].start_time: text is not a time of day";
        QTest::newRow("end_time a date") << QByteArray("end_time") << QByteArray("\"2026-01-01\"")
                                         << "data.event.data[0].end_time: text is not a time of day";
        // Unlike the list row, a single event may omit media.
        QTest::newRow("media absent") << QByteArray("media") << QByteArray("-") << QString();
        QTest::newRow("is_reserved boolean") << QByteArray("is_reserved") << QByteArray("true")
                                             << "data.event.data[0].is_reserved: expected integer, found boolean";
        QTest::newRow("is_admin absent") << QByteArray("is_admin") << QByteArray("-")
                                         << "data.event.data[0].is_admin: required boolean is absent";
        QTest::newRow("created_at absent") << QByteArray("created_at") << QByteArray("-")
                                           << "data.event.data[0].created_at: required date text is absent";
        QTest::newRow("lng absent") << QByteArray("lng") << QByteArray("-")
                                    << "data.event.data[0].lng: required number text is absent";
        QTest::newRow("likes text") << QByteArray("likes") << QByteArray("\"1\"")
                                    << "data.event.data[0].likes: expected integer, found text";
        QTest::newRow("is_renewable absent") << QByteArray("is_renewable") << QByteArray("-")
                                             << "data.event.data[0].is_renewable: required integer is absent";
    }
    void oneEventAcceptance()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        const Json event = patched(eventObject(), key, value);
        // oneEventAnswer(event) wraps the patched event in the envelope. That is why each message
        // gains the data.event.data[0] prefix even though fromJson gets no explicit path.
        QCOMPARE(parseError([&] { Event::fromJson(oneEventAnswer(event)); }), error);
    }

    // Status 4 makes isOnline true where the fixture's status 2 does not, and is_reserved 0 clears
    // isReserved. A "09:00" start_time lands on 2023-05-01 09:00.
    void oneEventFlags()
    {
        Json event = eventObject();
        event["status"] = 4;
        event["is_reserved"] = 0;
        event["start_time"] = "09:00";
        const Event e = Event::fromJson(oneEventAnswer(event));
        QVERIFY(e.isOnline());
        QVERIFY(!e.isReserved());
        QCOMPARE(e.startTime().value_or(QDateTime()), QDateTime(QDate(2023, 5, 1), QTime(9, 0)));
    }

    // participation may be absent or an empty text, but an object must be a full participation,
    // and other text fails. like accepts any list, object or text, and any other kind fails.
    void oneEventEnvelope_data()
    {
        QTest::addColumn<QByteArray>("key"); // member of "data"
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("participation empty text") << QByteArray("participation") << QByteArray("\"\"") << QString();
        QTest::newRow("participation absent") << QByteArray("participation") << QByteArray("-") << QString();
        QTest::newRow("participation {}") << QByteArray("participation") << QByteArray("{}")
                                          << "data.participation.id: required integer is absent";
        QTest::newRow("participation text") << QByteArray("participation") << QByteArray("\"x\"")
                                            << "data.participation: expected object, found text";
        QTest::newRow("like absent") << QByteArray("like") << QByteArray("-") << QString();
        QTest::newRow("like text") << QByteArray("like") << QByteArray("\"\"") << QString();
        QTest::newRow("like object") << QByteArray("like") << QByteArray("{}") << QString();
        QTest::newRow("like number") << QByteArray("like") << QByteArray("1")
                                     << "data.like: expected list, object or text, found integer";
        // An event list that is present but empty has its own error, distinct from the message for
        // an absent list.
        QTest::newRow("empty event list") << QByteArray("event") << QByteArray(R"({"data": []})")
                                          << "data.event.data: the event list is empty";
        QTest::newRow("no event list") << QByteArray("event") << QByteArray("{}")
                                       << "data.event.data: required list is absent";
        QTest::newRow("event absent") << QByteArray("event") << QByteArray("-") << "data.event: required object is absent";
    }
    void oneEventEnvelope()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        // Only the answer's data member is patched, so the keys in this table name members of data
        // such as participation, like and event.
        Json body = oneEventAnswer();
        body["data"] = patched(body["data"], key, value);
        QCOMPARE(parseError([&] { Event::fromJson(body); }), error);
    }
};

// Runs the slots without an application object. The .moc include provides the meta-object for the
// class declared in this .cpp.
QTEST_APPLESS_MAIN(TestEventModels)
#include "tst_event_models.moc"
