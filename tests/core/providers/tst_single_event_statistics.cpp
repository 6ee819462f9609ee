/*
 * Tests SingleEventStatisticsModel::fromJson on the statistics fixture and on copies with one
 * field changed or removed. The acceptance rows state, field by field, which values the model
 * takes and the exact JsonParseError message for the rest, an empty message meaning no error.
 */
#include "core/providers/single_event_statistics_model.h"

#include <QtTest>

#include "model_fixtures.h"

class TestSingleEventStatistics : public QObject {
    Q_OBJECT
private slots:
    void keptValues()
    {
        const auto s = SingleEventStatisticsModel::fromJson(fixtures::statisticsData());
        QVERIFY(!s.likesCount());
        // Online participants, applied checks and subscribers are read from the fixture as 2, 5
        // and 9.
        QCOMPARE(s.participantsOnlineCount(), 2);
        QCOMPARE(s.appliedChecksCount(), 5);
        QCOMPARE(s.subscribersCount(), 9);
    }

    void acceptance_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value"); // "-" removes the key
        QTest::addColumn<QString>("error");
        // likes_count and checks_count accept a value or null but not a wrong kind; event_score
        // may be absent but must be text when present. The subscriber, participant, met and
        // received counts are required integers: null counts as absent and 1.0 is refused as
        // floating-point.
        QTest::newRow("likes 7") << QByteArray("likes_count") << QByteArray("7") << QString();
        QTest::newRow("event_score absent") << QByteArray("event_score") << QByteArray("-") << QString();
        QTest::newRow("event_score integer") << QByteArray("event_score") << QByteArray("4")
                                             << "data.event_score: expected text, found integer";
        QTest::newRow("likes text") << QByteArray("likes_count") << QByteArray("\"7\"")
                                    << "data.likes_count: expected integer, found text";
        QTest::newRow("checks null") << QByteArray("checks_count") << QByteArray("null") << QString();
        QTest::newRow("subscribers absent") << QByteArray("subscribers_count") << QByteArray("-")
                                            << "data.subscribers_count: required integer is absent";
        QTest::newRow("participants null") << QByteArray("participants_count") << QByteArray("null")
                                           << "data.participants_count: required integer is absent";
        QTest::newRow("met absent") << QByteArray("participants_met_count") << QByteArray("-")
                                    << "data.participants_met_count: required integer is absent";
        QTest::newRow("received 1.0") << QByteArray("received_checks_count") << QByteArray("1.0")
                                      << "data.received_checks_count: expected integer, found floating-point number";
    }
    void acceptance()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        // patched replaces the key's value with the given JSON text, or removes the key for "-";
        // parseError yields the thrown message, compared with an empty string for rows that must
        // parse.
        const Json data = fixtures::patched(fixtures::statisticsData(), key, value);
        QCOMPARE(fixtures::parseError([&] { SingleEventStatisticsModel::fromJson(data, QStringLiteral("data")); }), error);
    }
};

// Runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestSingleEventStatistics)
#include "tst_single_event_statistics.moc"
