// The event screen's button decisions as tables, without the console: the rules for an event, the
// time and the network state; the face drawn from the three holders; the checks of a start; the
// message of a failed start.

#include "model_fixtures.h"

#include "features/event/providers/event_button_rules.h"

#include <QtTest>

using namespace eventbutton;

Q_DECLARE_METATYPE(QrvNetworkMode)
Q_DECLARE_METATYPE(SingleEventTypeState)
Q_DECLARE_METATYPE(ButtonAdminStatusState)
Q_DECLARE_METATYPE(SingleEventButtonState)
Q_DECLARE_METATYPE(Press)
Q_DECLARE_METATYPE(StartCheck)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

constexpr qint64 kId = 12;
const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0));

QString dateText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

const QString kThisInstallation = QStringLiteral("3f1c9a52-6d1e-4c39-9a7e-2b0d5f6e8a11");
const QString kOtherInstallation = QStringLiteral("9b2e7c10-1a4d-4f0e-8c55-77d3e0a4b962");

// The event of the one-event answer with its status, start and end, and the installation that
// the back end names as the one that put it online ("here", "elsewhere", or "" for none).
Event eventOf(qint64 status, const QDateTime &start, const QDateTime &end, const QString &putOnlineBy = {})
{
    Json object = fixtures::eventObject();
    object["id"] = kId;
    object["status"] = status;
    object["start_date"] = dateText(start).toStdString();
    object["end_date"] = dateText(end).toStdString();
    if (putOnlineBy == u"here")
        object["last_admin_device_uuid"] = kThisInstallation.toStdString();
    else if (putOnlineBy == u"elsewhere")
        object["last_admin_device_uuid"] = kOtherInstallation.toStdString();
    else
        object.erase("last_admin_device_uuid");
    return Event::fromJson(fixtures::oneEventAnswer(object));
}

QrvNetworkState network(QrvNetworkMode mode, std::optional<qint64> eventId = {})
{
    QrvNetworkState state;
    state.mode = mode;
    state.eventId = eventId;
    return state;
}

} // namespace

class TestEventButtonRules : public QObject {
    Q_OBJECT

private slots:
    // Which button the rules choose and whether it can be pressed, by the event's status and
    // start, this console's mode and the installation that the back end says put the event online.
    void rules_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("startsIn"); // seconds from now
        QTest::addColumn<QrvNetworkMode>("mode");
        QTest::addColumn<QString>("putOnlineBy"); // "here", "elsewhere", "" (not said)
        QTest::addColumn<std::optional<qint64>>("runs"); // the event this console runs
        QTest::addColumn<SingleEventTypeState>("type");
        QTest::addColumn<bool>("pressable");
        const auto on = SingleEventTypeState::put_online;
        const auto off = SingleEventTypeState::put_offline;
        const auto offline = QrvNetworkMode::offline;
        const auto admin = QrvNetworkMode::eventAdmin;
        const QString unsaid;
        const QString here = QStringLiteral("here");
        const QString elsewhere = QStringLiteral("elsewhere");
        const std::optional<qint64> none;
        const std::optional<qint64> self = kId;
        const std::optional<qint64> other = kId + 1;
        QTest::newRow("offline") << 0 << qint64(-3600) << offline << unsaid << none << on << true;
        QTest::newRow("mode unknown") << 0 << qint64(-3600) << QrvNetworkMode::unknown << unsaid << none << on << true;
        QTest::newRow("proximity") << 0 << qint64(-3600) << QrvNetworkMode::proximity << unsaid << none << on << true;
        QTest::newRow("starts now") << 0 << qint64(0) << offline << unsaid << none << on << true;
        QTest::newRow("starts in a second") << 0 << qint64(1) << offline << unsaid << none << on << false;
        QTest::newRow("status 3") << 3 << qint64(-3600) << offline << unsaid << none << on << false;
        QTest::newRow("status 3, later") << 3 << qint64(3600) << offline << unsaid << none << on << false;
        QTest::newRow("status 7") << 7 << qint64(-3600) << offline << unsaid << none << on << true;
        QTest::newRow("console runs an event") << 0 << qint64(-3600) << admin << unsaid << none << on << false;
        QTest::newRow("console runs an event, status 3")
            << 3 << qint64(-3600) << admin << unsaid << none << on << false;
        // Only a running event holds the button back; taking part in one is told at the press.
        QTest::newRow("console takes part in an event")
            << 0 << qint64(-3600) << QrvNetworkMode::eventUserParticipating << unsaid << none << on << true;
        QTest::newRow("online here") << 4 << qint64(-3600) << admin << here << self << off << true;
        QTest::newRow("online here, not said by whom") << 4 << qint64(-3600) << admin << unsaid << self << off << true;
        QTest::newRow("online here, later") << 4 << qint64(3600) << admin << here << self << off << false;
        QTest::newRow("offline, run here") << 0 << qint64(-3600) << admin << unsaid << self << on << false;
        QTest::newRow("console runs another event") << 0 << qint64(-3600) << admin << unsaid << other << on << false;
        // A console that runs another event does not run this one: its pause would take that
        // other event offline. One whose event is not known counts as running this one.
        QTest::newRow("console runs an event, its id not known")
            << 4 << qint64(-3600) << admin << unsaid << none << off << true;
        QTest::newRow("online elsewhere, console runs another event")
            << 4 << qint64(-3600) << admin << elsewhere << other << off << false;
        QTest::newRow("online elsewhere") << 4 << qint64(-3600) << offline << elsewhere << none << off << false;
        QTest::newRow("online, not said by whom") << 4 << qint64(-3600) << offline << unsaid << none << off << false;
        QTest::newRow("online elsewhere, later") << 4 << qint64(3600) << offline << elsewhere << none << off << false;
        QTest::newRow("online elsewhere, console scanning")
            << 4 << qint64(-3600) << QrvNetworkMode::eventUserScanning << elsewhere << none << off << false;
        // Online as this installation's while the console runs nothing of it (a refused pause, a
        // start whose advertising failed, a sign-out's pause that did not go through, a restart):
        // its pause from here takes it offline.
        QTest::newRow("put online here, console runs nothing")
            << 4 << qint64(-3600) << offline << here << none << off << true;
        QTest::newRow("put online here, console runs nothing, later")
            << 4 << qint64(3600) << offline << here << none << off << false;
        QTest::newRow("put online here, mode unknown")
            << 4 << qint64(-3600) << QrvNetworkMode::unknown << here << none << off << true;
        QTest::newRow("put online here, console runs another event")
            << 4 << qint64(-3600) << admin << here << other << off << true;
        QTest::newRow("put online here once, offline now")
            << 0 << qint64(-3600) << offline << here << none << on << true;
        QTest::newRow("put online here once, offline now, console runs another event")
            << 0 << qint64(-3600) << admin << here << other << on << false;
    }
    void rules()
    {
        QFETCH(int, status);
        QFETCH(qint64, startsIn);
        QFETCH(QrvNetworkMode, mode);
        QFETCH(QString, putOnlineBy);
        QFETCH(std::optional<qint64>, runs);
        QFETCH(SingleEventTypeState, type);
        QFETCH(bool, pressable);
        const QDateTime start = kNow.addSecs(startsIn);
        const Rules rules = rulesFor(eventOf(status, start, start.addSecs(4 * 3600), putOnlineBy), kNow,
                                     network(mode, runs), kThisInstallation);
        QCOMPARE(rules.type, type);
        QCOMPARE(rules.admin, pressable ? ButtonAdminStatusState::enabled : ButtonAdminStatusState::disabled);
    }

    // Without an installation identifier of its own (none stored yet) nothing is this console's
    // but the event it runs; an empty identifier named by the back end is nobody's.
    void putOnlineHereNeedsAnIdentifier()
    {
        const QDateTime start = kNow.addSecs(-3600);
        const Event here = eventOf(4, start, start.addSecs(3600), QStringLiteral("here"));
        QVERIFY(putOnlineHere(here, kThisInstallation));
        QVERIFY(!putOnlineHere(here, std::nullopt));
        QVERIFY(!putOnlineHere(here, QString()));
        QVERIFY(!putOnlineHere(eventOf(4, start, start.addSecs(3600), QStringLiteral("elsewhere")), kThisInstallation));
        QVERIFY(!putOnlineHere(eventOf(0, start, start.addSecs(3600), QStringLiteral("here")), kThisInstallation));
        QCOMPARE(rulesFor(here, kNow, network(QrvNetworkMode::offline)).admin, ButtonAdminStatusState::disabled);
    }

    // What the button shows and what a press starts, by the three holders.
    void face_data()
    {
        QTest::addColumn<SingleEventTypeState>("type");
        QTest::addColumn<ButtonAdminStatusState>("admin");
        QTest::addColumn<SingleEventButtonState>("progress");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<Press>("press");
        const auto enabled = ButtonAdminStatusState::enabled;
        const auto disabled = ButtonAdminStatusState::disabled;
        const auto on = SingleEventTypeState::put_online;
        const auto off = SingleEventTypeState::put_offline;
        using P = SingleEventButtonState;
        QTest::newRow("PUT ONLINE") << on << enabled << P::initial << true << kStartKey << false << true
                                    << Press::start;
        QTest::newRow("PUT ONLINE, loading")
            << on << enabled << P::loading << true << kStartKey << true << true << Press::start;
        QTest::newRow("PUT ONLINE, disabled")
            << on << disabled << P::success << true << kStartKey << false << false << Press::start;
        QTest::newRow("PUT OFFLINE") << off << enabled << P::success << true << kPauseKey << false << true
                                     << Press::pause;
        QTest::newRow("PUT OFFLINE, after a failed pause")
            << off << enabled << P::error << true << kPauseKey << false << true << Press::pause;
        QTest::newRow("PUT OFFLINE, disabled, loading")
            << off << disabled << P::loading << true << kPauseKey << true << false << Press::pause;
        QTest::newRow("subscribe") << SingleEventTypeState::subscribe << enabled << P::initial << false << QString()
                                   << false << false << Press::none;
        QTest::newRow("unknown, loading") << SingleEventTypeState::unknown << enabled << P::loading << false
                                          << QString() << false << false << Press::none;
    }
    void face()
    {
        QFETCH(SingleEventTypeState, type);
        QFETCH(ButtonAdminStatusState, admin);
        QFETCH(SingleEventButtonState, progress);
        QFETCH(bool, shown);
        QFETCH(QString, key);
        QFETCH(bool, loading);
        QFETCH(bool, enabled);
        QFETCH(Press, press);
        const Face face = faceFor(type, admin, progress);
        QCOMPARE(face.shown, shown);
        QCOMPARE(face.labelKey, key);
        QCOMPARE(face.loading, loading);
        QCOMPARE(face.enabled, enabled);
        QCOMPARE(face.press, press);
    }

    // A press on PUT ONLINE: the plan's 48 hours first, then a console that is busy, then the
    // dialog.
    void startCheck_data()
    {
        QTest::addColumn<qint64>("lasts"); // seconds from start to end
        QTest::addColumn<bool>("business");
        QTest::addColumn<QrvNetworkMode>("mode");
        QTest::addColumn<StartCheck>("check");
        const qint64 hours48 = 48 * 3600;
        const auto offline = QrvNetworkMode::offline;
        QTest::newRow("four hours") << qint64(4 * 3600) << false << offline << StartCheck::ask;
        QTest::newRow("exactly 48 hours") << hours48 << false << offline << StartCheck::ask;
        QTest::newRow("one second more") << hours48 + 1 << false << offline << StartCheck::upgrade;
        QTest::newRow("one second more, business") << hours48 + 1 << true << offline << StartCheck::ask;
        QTest::newRow("a week, business") << qint64(7 * 24 * 3600) << true << offline << StartCheck::ask;
        QTest::newRow("ends before it starts") << qint64(-3600) << false << offline << StartCheck::ask;
        QTest::newRow("too long and busy") << hours48 + 1 << false << QrvNetworkMode::eventAdmin << StartCheck::upgrade;
        QTest::newRow("console runs an event")
            << qint64(3600) << false << QrvNetworkMode::eventAdmin << StartCheck::busy;
        QTest::newRow("console takes part in an event")
            << qint64(3600) << true << QrvNetworkMode::eventUserParticipating << StartCheck::busy;
        QTest::newRow("console scanning")
            << qint64(3600) << false << QrvNetworkMode::eventUserScanning << StartCheck::ask;
        QTest::newRow("proximity") << qint64(3600) << false << QrvNetworkMode::proximity << StartCheck::ask;
    }
    void startCheck()
    {
        QFETCH(qint64, lasts);
        QFETCH(bool, business);
        QFETCH(QrvNetworkMode, mode);
        QFETCH(StartCheck, check);
        const QDateTime start = kNow.addSecs(-3600);
        QCOMPARE(startCheckFor(eventOf(0, start, start.addSecs(lasts)), business, mode), check);
    }

    void startFailure_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("key");
        QTest::newRow("already online") << QStringLiteral("Exception: EVENT_ALREADY_ONLINE") << kAlreadyStartedKey;
        QTest::newRow("not started") << QStringLiteral("Exception: The back end did not start the event")
                                     << kTryAgainKey;
        QTest::newRow("no rolling key") << QStringLiteral("Exception: Failed to get event rolling key") << kTryAgainKey;
        QTest::newRow("the code alone") << QStringLiteral("EVENT_ALREADY_ONLINE") << kTryAgainKey;
    }
    void startFailure()
    {
        QFETCH(QString, failure);
        QFETCH(QString, key);
        QCOMPARE(startFailureKey(failure), key);
    }
};

QTEST_APPLESS_MAIN(TestEventButtonRules)
#include "tst_event_button_rules.moc"
