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

// The event of the one-event answer with its status, start and end.
Event eventOf(qint64 status, const QDateTime &start, const QDateTime &end)
{
    Json object = fixtures::eventObject();
    object["id"] = kId;
    object["status"] = status;
    object["start_date"] = dateText(start).toStdString();
    object["end_date"] = dateText(end).toStdString();
    return Event::fromJson(fixtures::oneEventAnswer(object));
}

QrvNetworkState network(QrvNetworkMode mode, std::optional<qint64> eventId = {},
                        std::optional<qint64> pauseRefused = {})
{
    QrvNetworkState state;
    state.mode = mode;
    state.eventId = eventId;
    state.pauseRefusedEventId = pauseRefused;
    return state;
}

} // namespace

class TestEventButtonRules : public QObject {
    Q_OBJECT

private slots:
    // Which button the rules choose, whether it can be pressed, and whether a refused pause is
    // over, by the event's status and start, this console's mode and its refused pause.
    void rules_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("startsIn"); // seconds from now
        QTest::addColumn<QrvNetworkMode>("mode");
        QTest::addColumn<std::optional<qint64>>("pauseRefused");
        QTest::addColumn<std::optional<qint64>>("runs"); // the event this console runs
        QTest::addColumn<SingleEventTypeState>("type");
        QTest::addColumn<bool>("pressable");
        QTest::addColumn<bool>("forget");
        const auto on = SingleEventTypeState::put_online;
        const auto off = SingleEventTypeState::put_offline;
        const auto offline = QrvNetworkMode::offline;
        const auto admin = QrvNetworkMode::eventAdmin;
        const std::optional<qint64> none;
        const std::optional<qint64> self = kId;
        const std::optional<qint64> other = kId + 1;
        QTest::newRow("offline") << 0 << qint64(-3600) << offline << none << none << on << true << false;
        QTest::newRow("mode unknown") << 0 << qint64(-3600) << QrvNetworkMode::unknown << none << none << on << true
                                      << false;
        QTest::newRow("proximity") << 0 << qint64(-3600) << QrvNetworkMode::proximity << none << none << on << true
                                   << false;
        QTest::newRow("starts now") << 0 << qint64(0) << offline << none << none << on << true << false;
        QTest::newRow("starts in a second") << 0 << qint64(1) << offline << none << none << on << false << false;
        QTest::newRow("status 3") << 3 << qint64(-3600) << offline << none << none << on << false << false;
        QTest::newRow("status 3, later") << 3 << qint64(3600) << offline << none << none << on << false << false;
        QTest::newRow("status 7") << 7 << qint64(-3600) << offline << none << none << on << true << false;
        QTest::newRow("console runs an event") << 0 << qint64(-3600) << admin << none << none << on << false << false;
        QTest::newRow("console runs an event, status 3")
            << 3 << qint64(-3600) << admin << none << none << on << false << false;
        // Only a running event holds the button back; taking part in one is told at the press.
        QTest::newRow("console takes part in an event")
            << 0 << qint64(-3600) << QrvNetworkMode::eventUserParticipating << none << none << on << true << false;
        QTest::newRow("online here") << 4 << qint64(-3600) << admin << none << self << off << true << false;
        QTest::newRow("online here, later") << 4 << qint64(3600) << admin << none << self << off << false << false;
        QTest::newRow("offline, run here") << 0 << qint64(-3600) << admin << none << self << on << false << false;
        QTest::newRow("console runs another event")
            << 0 << qint64(-3600) << admin << none << other << on << false << false;
        // A console that runs another event does not run this one: its pause would take that
        // other event offline. One whose event is not known counts as running this one.
        QTest::newRow("console runs an event, its id not known")
            << 4 << qint64(-3600) << admin << none << none << off << true << false;
        QTest::newRow("online elsewhere, console runs another event")
            << 4 << qint64(-3600) << admin << none << other << off << false << false;
        QTest::newRow("online elsewhere") << 4 << qint64(-3600) << offline << none << none << off << false << false;
        QTest::newRow("online elsewhere, later")
            << 4 << qint64(3600) << offline << none << none << off << false << false;
        QTest::newRow("online elsewhere, console scanning")
            << 4 << qint64(-3600) << QrvNetworkMode::eventUserScanning << none << none << off << false << false;
        // A refused pause of this event: the pause can be tried again while the back end holds it
        // online, and is over once it holds it offline.
        QTest::newRow("refused pause, still online")
            << 4 << qint64(-3600) << offline << self << none << off << true << false;
        QTest::newRow("refused pause, still online, later")
            << 4 << qint64(3600) << offline << self << none << off << false << false;
        QTest::newRow("refused pause, offline now")
            << 0 << qint64(-3600) << offline << self << none << on << true << true;
        QTest::newRow("refused pause of another event, online")
            << 4 << qint64(-3600) << offline << other << none << off << false << false;
        QTest::newRow("refused pause, still online, console runs another event")
            << 4 << qint64(-3600) << admin << self << other << off << false << false;
        QTest::newRow("online elsewhere, refused pause of another, console's event not known")
            << 4 << qint64(-3600) << admin << other << none << off << false << false;
        QTest::newRow("refused pause, offline now, console runs an event")
            << 0 << qint64(-3600) << admin << self << none << on << false << true;
        QTest::newRow("refused pause of another event, offline")
            << 0 << qint64(-3600) << offline << other << none << on << true << false;
    }
    void rules()
    {
        QFETCH(int, status);
        QFETCH(qint64, startsIn);
        QFETCH(QrvNetworkMode, mode);
        QFETCH(std::optional<qint64>, pauseRefused);
        QFETCH(std::optional<qint64>, runs);
        QFETCH(SingleEventTypeState, type);
        QFETCH(bool, pressable);
        QFETCH(bool, forget);
        const QDateTime start = kNow.addSecs(startsIn);
        const Rules rules = rulesFor(eventOf(status, start, start.addSecs(4 * 3600)), kNow,
                                     network(mode, runs, pauseRefused));
        QCOMPARE(rules.type, type);
        QCOMPARE(rules.admin, pressable ? ButtonAdminStatusState::enabled : ButtonAdminStatusState::disabled);
        QCOMPARE(rules.forgetRefusedPause, forget);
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
