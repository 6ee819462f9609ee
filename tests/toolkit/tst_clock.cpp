/*
 * Checks toolkit timers and delays against a ManualClock, which ScopedClock makes the clock in
 * force for its scope, so time moves only when advance is called. It also covers a timer that
 * outlives the clock it was started on.
 */
#include <tk/clock.h>

#include <QCoro/QCoroTask>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Awaits tk::delay and marks 1 if the delay ran out, or 2 if the token cancelled it first.
QCoro::Task<> waitThenMark(std::chrono::milliseconds d, tk::CancellationToken token, int *result)
{
    const bool elapsed = co_await tk::delay(d, token);
    *result = elapsed ? 1 : 2;
}
} // namespace

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void manualClockRunsDueTimersInOrder()
    {
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        const QDateTime start = clock.now();
        QStringList fired;
        tk::Timer a, b, periodic;
        a.start(500ms, [&] { fired << QStringLiteral("a@%1").arg(start.msecsTo(clock.now())); });
        b.start(200ms, [&] { fired << QStringLiteral("b@%1").arg(start.msecsTo(clock.now())); });
        periodic.startPeriodic(300ms, [&] { fired << QStringLiteral("p@%1").arg(start.msecsTo(clock.now())); });
        // One advance fires every timer due in the span, in due order, and now() reads each
        // firing's own time: b at 200, the periodic timer at 300 and 600, a at 500.
        clock.advance(700ms);
        QCOMPARE(fired, (QStringList{"b@200", "p@300", "a@500", "p@600"}));
        QCOMPARE(start.msecsTo(clock.now()), 700);
        periodic.stop();
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void delayResumesOrCancels()
    {
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        int elapsed = 0, cancelled = 0;
        tk::CancellationToken token;
        // This wait gets a default token that is never cancelled.
        waitThenMark(500ms, {}, &elapsed);
        waitThenMark(500ms, token, &cancelled);
        clock.advance(499ms);
        QCOMPARE(elapsed, 0);
        token.cancel();
        // Cancelling resumes the waiting coroutine at once, with no clock advance.
        QCOMPARE(cancelled, 2);
        clock.advance(1ms);
        QCOMPARE(elapsed, 1);
        // The cancelled delay's timer is gone too.
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // A timer that outlives the clock it was started on (a test's clock, while an answer that
    // restarts the timer is still on its way) leaves that clock alone: restarting it moves it to
    // the clock in force, stopping or destroying it touches nothing.
    void aTimerOutlivesItsClock()
    {
        tk::Timer timer;
        {
            tk::ManualClock first;
            tk::ScopedClock scoped(first);
            // The clock `first` is destroyed with this timer still pending on it.
            timer.start(1000ms, [] {});
        }
        tk::ManualClock second;
        tk::ScopedClock scoped(second);
        bool fired = false;
        timer.start(100ms, [&] { fired = true; });
        // Restarting moves the timer onto `second`, the clock in force.
        QCOMPARE(second.pendingTimers(), 1);
        second.advance(100ms);
        QVERIFY(fired);
        {
            tk::ManualClock third;
            tk::ScopedClock inner(third);
            timer.start(100ms, [] {});
        }
        timer.stop();
        // The timer was last started on `third`, which is gone, so stopping it leaves `second` at
        // zero pending timers.
        QCOMPARE(second.pendingTimers(), 0);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
