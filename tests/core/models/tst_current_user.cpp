/*
 * Exercises CurrentUser::fromJson and the answers derived from a parsed user. It covers which
 * fields are optional, which JSON kinds each field rejects and with what path-qualified message,
 * how the media list yields a profile picture, and how subscription type, expiry and the staff and
 * promoter flags combine. Most cases start from fullProfile and change one key, so a failure
 * points at that single field. Each _data table feeds the slot of the same name, and QtTest runs
 * the body once per row. The subscription cases pin the current time with a manual clock for the
 * length of the slot.
 */
#include "core/models/current_user_model.h"

#include <tk/clock.h>

#include <QtTest>

#include "model_fixtures.h"

using namespace std::chrono_literals;

using namespace fixtures;

class TestCurrentUser : public QObject {
    Q_OBJECT
private slots:
    // The full profile must fill every optional accessor. birth_day is expected in local time
    // while subscription_expire_at is expected in UTC, so the two date fields are not read alike.
    void fullProfileParses()
    {
        const CurrentUser user = CurrentUser::fromJson(fullProfile());
        QCOMPARE(user.id(), 41);
        QCOMPARE(user.name().value_or(QString()), QStringLiteral("Mario"));
        QCOMPARE(user.surname().value_or(QString()), QStringLiteral("Rossi"));
        QCOMPARE(user.birthDay().value_or(QDateTime()), QDateTime(QDate(1990, 4, 2), QTime(0, 0), Qt::LocalTime));
        QCOMPARE(user.gender().value_or(-1), 2);
        QVERIFY(user.profilePicture());
        QCOMPARE(user.profilePicture()->originalUrl(), QStringLiteral("https://p/1"));
        QCOMPARE(user.subscriptionType().value_or(-1), 2);
        QCOMPARE(user.subscriptionExpireAt().value_or(QDateTime()), QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC));
        QVERIFY(!user.suspendedAt());
        QVERIFY(!user.isStaff());
        QVERIFY(user.isPromoter());
    }

    // Only id is required. Every other optional accessor comes back empty, and both flags read as
    // false when their keys are absent.
    void onlyIdParses()
    {
        const CurrentUser user = CurrentUser::fromJson(decodeJson(R"({"id": 7})"));
        QCOMPARE(user.id(), 7);
        QVERIFY(!user.name() && !user.surname() && !user.birthDay() && !user.gender());
        QVERIFY(!user.profilePicture() && !user.subscriptionType() && !user.subscriptionExpireAt());
        QVERIFY(!user.suspendedAt());
        QVERIFY(!user.isStaff());
        QVERIFY(!user.isPromoter());
    }

    // The flags are integers, not booleans. Only 1 counts as set; 0, 2 and null all read as unset.
    // A boolean, a float or a numeric text makes the whole parse throw.
    void integerFlags_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected"); // -1: the parse fails
        QTest::newRow("1") << QByteArray("1") << 1;
        QTest::newRow("0") << QByteArray("0") << 0;
        QTest::newRow("2") << QByteArray("2") << 0;
        QTest::newRow("null") << QByteArray("null") << 0;
        QTest::newRow("true") << QByteArray("true") << -1;
        QTest::newRow("1.0") << QByteArray("1.0") << -1;
        QTest::newRow("\"1\"") << QByteArray("\"1\"") << -1;
    }
    void integerFlags()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        // Each row is applied to both flags in turn. Both are zeroed first, so the flag under test
        // is the only possible source of a true result.
        for (const char *key : {"is_staff", "is_promoter"}) {
            Json object = fullProfile();
            object["is_staff"] = 0;
            object["is_promoter"] = 0;
            object[key] = decodeJson(value.toStdString());
            if (expected < 0) {
                QVERIFY_THROWS_EXCEPTION(JsonParseError, CurrentUser::fromJson(object));
                continue;
            }
            const CurrentUser user = CurrentUser::fromJson(object);
            // expected == 1 turns the 0/1 column into the bool the accessor returns; for example,
            // row "2" expects false.
            QCOMPARE(std::string(key) == "is_staff" ? user.isStaff() : user.isPromoter(), expected == 1);
        }
    }

    // A change to the full profile and the error it must give (empty: parses).
    void acceptance_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value"); // "-" removes the key
        QTest::addColumn<QString>("error");
        // Each message starts with the path given to fromJson ("data.user" in acceptance), then
        // the key, then list indices in brackets such as emails[0].
        QTest::newRow("id absent") << QByteArray("id") << QByteArray("-") << "data.user.id: required integer is absent";
        QTest::newRow("id beyond 64 bits") << QByteArray("id") << QByteArray("12345678901234567890")
                                           << "data.user.id: integer does not fit 64 bits";
        QTest::newRow("name number") << QByteArray("name") << QByteArray("5") << "data.user.name: expected text, found integer";
        QTest::newRow("birth_day not a date") << QByteArray("birth_day") << QByteArray("\"02/04/1990\"")
                                              << "data.user.birth_day: text is not a date text";
        QTest::newRow("gender 2.0") << QByteArray("gender") << QByteArray("2.0")
                                    << "data.user.gender: expected integer, found floating-point number";
        // A key that these tests never read back is still type-checked, so a text rating fails the
        // parse.
        QTest::newRow("rating validated") << QByteArray("rating") << QByteArray("\"5\"")
                                          << "data.user.rating: expected integer, found text";
        QTest::newRow("emails empty") << QByteArray("emails") << QByteArray("[]") << QString();
        QTest::newRow("emails object") << QByteArray("emails") << QByteArray("{}")
                                       << "data.user.emails: expected list, found object";
        QTest::newRow("e-mail without created_at")
            << QByteArray("emails")
            << QByteArray(R"([{"id": 1, "email": "a@b.c", "updated_at": "2024-01-01", "user_id": 1}])")
            << "data.user.emails[0].created_at: required date text is absent";
        QTest::newRow("phone entry not an object") << QByteArray("phones") << QByteArray("[3]")
                                                   << "data.user.phones[0]: expected object, found integer";
        // Removing api_token_created_time is accepted while the rest of the profile stays as it
        // is. Only a present value that is not a date fails.
        QTest::newRow("privacy_date present, token time absent") << QByteArray("api_token_created_time")
                                                                 << QByteArray("-") << QString();
        QTest::newRow("token time not a date") << QByteArray("api_token_created_time") << QByteArray("\"soon\"")
                                               << "data.user.api_token_created_time: text is not a date text";
        // An empty preferences object fails on its first required member, check. Absence and null
        // both skip the object entirely.
        QTest::newRow("preferences empty") << QByteArray("notification_preferences") << QByteArray("{}")
                                           << "data.user.notification_preferences.check: required integer is absent";
        QTest::newRow("preferences absent") << QByteArray("notification_preferences") << QByteArray("-") << QString();
        QTest::newRow("preferences null") << QByteArray("notification_preferences") << QByteArray("null") << QString();
        QTest::newRow("media not a list") << QByteArray("media") << QByteArray("{}")
                                          << "data.user.media: expected list, found object";
        QTest::newRow("media item not an object") << QByteArray("media") << QByteArray(R"([{"collection_name": "x"}, 1])")
                                                  << "data.user.media[1]: expected object, found integer";
        // A profile_picture entry must carry original_url. The "banner without original_url
        // ignored" row shows that other collections, a non-text collection_name or an empty object
        // pass without it.
        QTest::newRow("picture without original_url")
            << QByteArray("media")
            << QByteArray(R"([{"id": 1, "collection_name": "banners"}, {"id": 2, "collection_name": "profile_picture"}])")
            << "data.user.media[1].original_url: required text is absent";
        // An entry from another collection is still checked field by field, so a text id fails
        // even though the entry is not the picture.
        QTest::newRow("malformed cover") << QByteArray("media")
                                         << QByteArray(R"([{"id": "1", "collection_name": "profile_covers", "original_url": "u"}])")
                                         << "data.user.media[0].id: expected integer, found text";
        QTest::newRow("banner without original_url ignored")
            << QByteArray("media") << QByteArray(R"([{"collection_name": "banners"}, {"collection_name": 5}, {}])") << QString();
        QTest::newRow("picture order_column text") << QByteArray("media")
            << QByteArray(R"([{"id": 1, "collection_name": "profile_picture", "original_url": "u", "order_column": "1"}])")
            << "data.user.media[0].order_column: expected integer, found text";
    }
    void acceptance()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        // patched replaces one key of the full profile, or removes it for "-". parseError yields
        // the thrown message, or empty when the parse succeeds, so an empty error column means the
        // edited profile must parse.
        const Json object = patched(fullProfile(), key, value);
        QCOMPARE(parseError([&] { CurrentUser::fromJson(object, QStringLiteral("data.user")); }), error);
    }

    // With two profile_picture entries, the first in list order is kept. An empty media list
    // leaves profilePicture() empty rather than failing.
    void firstPictureIsKept()
    {
        Json object = fullProfile();
        object["media"] = decodeJson(R"([{"id": 1, "collection_name": "profile_picture", "original_url": "first"},
                                          {"id": 2, "collection_name": "profile_picture", "original_url": "second"}])");
        QCOMPARE(CurrentUser::fromJson(object).profilePicture()->originalUrl(), QStringLiteral("first"));
        object["media"] = Json::array();
        QVERIFY(!CurrentUser::fromJson(object).profilePicture());
    }

    // The expected column holds the Subscription enum cast to int. Types 1 and 2 give premium, 3
    // and 4 give business, and 5 or an absent type gives base. Any expiry before now falls back to
    // base.
    void currentSubscription_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QVariant>("expiresInSeconds"); // null: no expiry
        QTest::addColumn<int>("expected");
        const QVariant none;
        QTest::newRow("2, expired a minute ago") << QVariant(2) << QVariant(-60) << int(Subscription::base);
        // An expiry equal to now still counts as active: 12:00:00 UTC plus 0 s is not in the past,
        // whereas -60 s (11:59:00) is.
        QTest::newRow("2, expires now") << QVariant(2) << QVariant(0) << int(Subscription::premium);
        QTest::newRow("2, expires later") << QVariant(2) << QVariant(60) << int(Subscription::premium);
        QTest::newRow("1, no expiry") << QVariant(1) << none << int(Subscription::premium);
        QTest::newRow("3, no expiry") << QVariant(3) << none << int(Subscription::business);
        QTest::newRow("4, no expiry") << QVariant(4) << none << int(Subscription::business);
        QTest::newRow("4, expired") << QVariant(4) << QVariant(-1) << int(Subscription::base);
        QTest::newRow("5") << QVariant(5) << none << int(Subscription::base);
        QTest::newRow("none") << none << none << int(Subscription::base);
    }
    void currentSubscription()
    {
        QFETCH(QVariant, type);
        QFETCH(QVariant, expiresInSeconds);
        QFETCH(int, expected);
        // Now is pinned to 2026-05-01 12:00 UTC, and the ScopedClock object is held until the slot
        // returns, which covers the currentSubscription() call below.
        tk::ManualClock clock(QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC));
        tk::ScopedClock scoped(clock);
        Json object = {{"id", 1}};
        if (type.isValid())
            object["subscription_type"] = type.toInt();
        if (expiresInSeconds.isValid())
            object["subscription_expire_at"] =
                clock.now().addSecs(expiresInSeconds.toInt()).toString(Qt::ISODate).toStdString();
        QCOMPARE(int(CurrentUser::fromJson(object).currentSubscription()), expected);
    }

    void businessFeaturesAccess_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("staff");
        QTest::addColumn<int>("promoter");
        QTest::addColumn<bool>("access");
        QTest::newRow("business") << 3 << 0 << 0 << true;
        QTest::newRow("promoter on base") << 0 << 0 << 1 << true;
        QTest::newRow("staff on base") << 0 << 1 << 0 << true;
        QTest::newRow("premium, neither") << 2 << 0 << 0 << false;
    }
    // Access comes from a business subscription or from either flag alone, even on type 0. Premium
    // without either flag is denied.
    void businessFeaturesAccess()
    {
        QFETCH(int, type);
        QFETCH(int, staff);
        QFETCH(int, promoter);
        QFETCH(bool, access);
        const Json object = {{"id", 1}, {"subscription_type", type}, {"is_staff", staff}, {"is_promoter", promoter}};
        QCOMPARE(CurrentUser::fromJson(object).hasBusinessFeaturesAccess(), access);
    }
};

// The slots run without constructing an application object. The .moc include supplies the
// meta-object for the Q_OBJECT class declared in this .cpp.
QTEST_APPLESS_MAIN(TestCurrentUser)
#include "tst_current_user.moc"
