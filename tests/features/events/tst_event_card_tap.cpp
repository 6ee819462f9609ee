// What a tap on a card of the events grid does, and when its badge pulses, by the event's status;
// a table without the console.

#include "model_fixtures.h"

#include "features/events/event_card_tap.h"

#include <QtTest>

// Needed so that the enum can fill a QTest data column.
Q_DECLARE_METATYPE(EventCardTap::Kind)

class TestEventCardTap : public QObject {
    Q_OBJECT

private slots:
    // Only status 7 yields tellSuspended with a message key, and only status 4 counts as online.
    // Every other listed status opens the event with an empty key.
    void byStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<EventCardTap::Kind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("online");
        using Kind = EventCardTap::Kind;
        const QString suspended = QStringLiteral("info.suspended-event.text");
        QTest::newRow("suspended") << 7 << Kind::tellSuspended << suspended << false;
        QTest::newRow("online") << 4 << Kind::open << QString() << true;
        QTest::newRow("status 3") << 3 << Kind::open << QString() << false;
        QTest::newRow("status 2") << 2 << Kind::open << QString() << false;
        QTest::newRow("status 0") << 0 << Kind::open << QString() << false;
        QTest::newRow("status 5") << 5 << Kind::open << QString() << false;
        QTest::newRow("status 6") << 6 << Kind::open << QString() << false;
        QTest::newRow("status 8") << 8 << Kind::open << QString() << false;
    }
    void byStatus()
    {
        QFETCH(int, status);
        QFETCH(EventCardTap::Kind, kind);
        QFETCH(QString, message);
        QFETCH(bool, online);
        Json row = fixtures::listRow();
        // A fixed id shows that the tap carries the event's own id, whatever the status.
        row["id"] = 202;
        row["status"] = status;
        const EventModel event = EventModel::fromJson(row);
        const EventCardTap tap = EventCardTap::of(event);
        QCOMPARE(tap.kind, kind);
        QCOMPARE(tap.eventId, qint64(202));
        QCOMPARE(tap.messageKey, message);
        QCOMPARE(EventCardTap::isOnline(event), online);
    }
};

// The rule is plain logic on a model, so the test runs without an application object.
QTEST_APPLESS_MAIN(TestEventCardTap)
#include "tst_event_card_tap.moc"
