/*
 * Tests parsing of event members and paginated member pages from JSON fixtures. It covers a full
 * row, the defaults used for absent or null keys, and the error text with its JSON path when one
 * bad row fails a page. It also covers the mapping of gender names to codes.
 */
#include "core/enums/gender_type.h"
#include "features/event/models/paginated_event_member.h"

#include <tk/clock.h>

#include <QtTest>

#include "model_fixtures.h"

using namespace fixtures;

namespace {

// The bad row goes second, after a valid one, so every error path starts with data[1]. For a page
// that parses, parseError's text is compared to an empty QString, as the "valid" row expects.
QString pageError(const Json &row)
{
    const Json page = {{"data", Json::array({memberRow(), row})}, {"meta", metaBlock()}};
    return parseError([&] { PaginatedResponseEventMember::fromJson(page); });
}

} // namespace

class TestMemberModel : public QObject {
    Q_OBJECT
private slots:
    void memberParses()
    {
        const EventMember m = EventMember::fromJson(memberRow());
        QCOMPARE(m.id(), 301);
        QCOMPARE(m.name(), QStringLiteral("Anna"));
        QCOMPARE(m.surname(), QStringLiteral("Bianchi"));
        QCOMPARE(m.profilePicture()->originalUrl(), QStringLiteral("https://p/301"));
        // created_at is read as a UTC time.
        QCOMPARE(m.createdAt(), QDateTime(QDate(2026, 4, 30), QTime(8, 15), Qt::UTC));
        QVERIFY(!m.isSuspended());
    }

    void absentKeysGiveDefaults()
    {
        // A manual clock is scoped in, so an absent created_at falls back to a known clock.now()
        // that can be compared exactly.
        tk::ManualClock clock(QDateTime(QDate(2026, 5, 2), QTime(10, 11, 12)));
        tk::ScopedClock scoped(clock);
        Json row = memberRow();
        row.erase("name");
        row["surname"] = nullptr;
        row.erase("created_at");
        // A media list holding only a banners item yields no profile picture, and so does an
        // absent media key (checked at the end).
        row["media"] = decodeJson(R"([{"collection_name": "banners", "original_url": "b"}])");
        row["is_suspended"] = true;
        const EventMember m = EventMember::fromJson(row);
        QCOMPARE(m.name(), QStringLiteral("no name"));
        QCOMPARE(m.surname(), QStringLiteral("no surname"));
        QCOMPARE(m.createdAt(), clock.now());
        QVERIFY(!m.profilePicture());
        QVERIFY(m.isSuspended());
        row.erase("media");
        QVERIFY(!EventMember::fromJson(row).profilePicture());
    }

    void badRowFailsThePage_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value"); // "-" removes the key
        QTest::addColumn<QString>("error");
        // The integers 0 and 1 are rejected for a boolean field rather than converted.
        QTest::newRow("is_suspended 0") << QByteArray("is_suspended") << QByteArray("0")
                                        << "data[1].is_suspended: expected boolean, found integer";
        QTest::newRow("is_suspended 1") << QByteArray("is_suspended") << QByteArray("1")
                                        << "data[1].is_suspended: expected boolean, found integer";
        QTest::newRow("is_suspended absent") << QByteArray("is_suspended") << QByteArray("-")
                                             << "data[1].is_suspended: required boolean is absent";
        QTest::newRow("id text") << QByteArray("id") << QByteArray("\"301\"") << "data[1].id: expected integer, found text";
        QTest::newRow("name number") << QByteArray("name") << QByteArray("1") << "data[1].name: expected text, found integer";
        QTest::newRow("created_at bad") << QByteArray("created_at") << QByteArray("\"yesterday\"")
                                        << "data[1].created_at: text is not a date text";
        QTest::newRow("picture without url") << QByteArray("media")
                                             << QByteArray(R"([{"id": 1, "collection_name": "profile_picture"}])")
                                             << "data[1].media[0].original_url: required text is absent";
        // A null media entry is reported as an absent required object at its index.
        QTest::newRow("media item not object") << QByteArray("media") << QByteArray("[null]")
                                               << "data[1].media[0]: required object is absent";
        // An unrecognised gender text still parses, so the page succeeds and the error is empty.
        QTest::newRow("valid") << QByteArray("gender") << QByteArray("\"any\"") << QString();
    }
    void badRowFailsThePage()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        QCOMPARE(pageError(patched(memberRow(), key, value)), error);
    }

    void genderCodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        // Names match regardless of case and with or without an underscore ("nonbinary",
        // "NON_BINARY"); unknown and empty names give 0.
        QTest::newRow("Female") << "Female" << 1;
        QTest::newRow("male") << "male" << 2;
        QTest::newRow("transgender") << "transgender" << 3;
        QTest::newRow("nonbinary") << "nonbinary" << 4;
        QTest::newRow("NON_BINARY") << "NON_BINARY" << 4;
        QTest::newRow("not_declared") << "not_declared" << 0;
        QTest::newRow("undeclared") << "undeclared" << 0;
        QTest::newRow("other") << "robot" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void genderCodes()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QCOMPARE(GenderType::getGenderCode(name), code);
    }
};

// The test needs no application object, so QTEST_APPLESS_MAIN suffices.
QTEST_APPLESS_MAIN(TestMemberModel)
#include "tst_member_model.moc"
