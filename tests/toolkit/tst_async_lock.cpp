#include <tk/async_lock.h>
#include <tk/completer.h>

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QtTest>

#include <optional>
#include <stdexcept>

namespace {

// Takes the lock, notes "<name> in" (or "<name> closed" for an empty holder), holds it until
// `release` is completed, then notes "<name> out".
QCoro::Task<> holdUntil(tk::AsyncLock &lock, QStringList &log, QString name, tk::Completer<bool> release)
{
    auto turn = co_await lock.acquire();
    if (!turn) {
        log << name + QStringLiteral(" closed");
        co_return;
    }
    log << name + QStringLiteral(" in");
    co_await release;
    log << name + QStringLiteral(" out");
}

// The ways out of a coroutine that holds the lock.
enum class Leave { Returns, Throws, OwnerGone };

QCoro::Task<> holdAndLeave(tk::AsyncLock &lock, QStringList &log, QObject *owner, Leave leave)
{
    const QPointer<QObject> self(owner);
    auto turn = co_await lock.acquire();
    if (!self) {
        log << QStringLiteral("owner gone");
        co_return;
    }
    log << QStringLiteral("in");
    if (leave == Leave::Throws)
        throw std::runtime_error("failed while holding the lock");
}

// A coroutine whose frame stays after its end until its owner destroys it, which the owner may do
// while it waits.
struct OwnedFrame {
    struct promise_type {
        OwnedFrame get_return_object() { return OwnedFrame{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    explicit OwnedFrame(std::coroutine_handle<promise_type> h) : handle(h) {}
    OwnedFrame(OwnedFrame &&other) noexcept : handle(std::exchange(other.handle, {})) {}
    ~OwnedFrame()
    {
        if (handle)
            handle.destroy();
    }
    std::coroutine_handle<promise_type> handle;
};

OwnedFrame takeTurn(tk::AsyncLock &lock, QStringList &log, QString name)
{
    auto turn = co_await lock.acquire();
    log << name + (turn ? QStringLiteral(" in") : QStringLiteral(" closed"));
}

void turnsOfTheLoop()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

class TestAsyncLock : public QObject {
    Q_OBJECT
private slots:
    void waitersGoInTheOrderTheyCame()
    {
        tk::AsyncLock lock;
        QStringList log;
        tk::Completer<bool> releaseA, releaseB, releaseC;
        auto a = holdUntil(lock, log, QStringLiteral("a"), releaseA);
        auto b = holdUntil(lock, log, QStringLiteral("b"), releaseB);
        auto c = holdUntil(lock, log, QStringLiteral("c"), releaseC);
        QCOMPARE(log, QStringList{"a in"});
        QVERIFY(lock.isHeld());

        // The next one comes in on a later turn of the loop, not inside the release.
        releaseC.complete(true);
        releaseA.complete(true);
        QCOMPARE(log, (QStringList{"a in", "a out"}));
        turnsOfTheLoop();
        QCOMPARE(log, (QStringList{"a in", "a out", "b in"}));
        releaseB.complete(true);
        turnsOfTheLoop();
        // c was told to go before its turn: it goes as soon as it is in.
        QCOMPARE(log, (QStringList{"a in", "a out", "b in", "b out", "c in", "c out"}));
        QVERIFY(a.isReady() && b.isReady() && c.isReady());

        // Free again: the next acquire is let in at once.
        QVERIFY(!lock.isHeld());
        tk::Completer<bool> releaseD;
        auto d = holdUntil(lock, log, QStringLiteral("d"), releaseD);
        QCOMPARE(log.last(), QStringLiteral("d in"));
        releaseD.complete(true);
        QVERIFY(d.isReady());
        QVERIFY(!lock.isHeld());
    }

    void everyWayOutReleases_data()
    {
        QTest::addColumn<int>("leave");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("returns") << int(Leave::Returns) << QStringList{"in", "next in"};
        QTest::newRow("throws") << int(Leave::Throws) << QStringList{"in", "next in"};
        // The waiter's owner goes while it waits: it leaves as soon as it is let in.
        QTest::newRow("owner gone while waiting") << int(Leave::OwnerGone) << QStringList{"owner gone", "next in"};
    }
    void everyWayOutReleases()
    {
        QFETCH(int, leave);
        QFETCH(QStringList, expected);
        tk::AsyncLock lock;
        QStringList log, first;
        tk::Completer<bool> releaseFirst, releaseNext;
        auto holding = holdUntil(lock, first, QStringLiteral("first"), releaseFirst);
        auto owner = std::make_unique<QObject>();
        auto leaving = holdAndLeave(lock, log, owner.get(), Leave(leave));
        auto next = holdUntil(lock, log, QStringLiteral("next"), releaseNext);
        if (Leave(leave) == Leave::OwnerGone)
            owner.reset();
        releaseFirst.complete(true);
        turnsOfTheLoop();
        QCOMPARE(log, expected);
        QVERIFY(leaving.isReady());
        releaseNext.complete(true);
        QVERIFY(!lock.isHeld());
    }

    void closingEndsEveryWaitOnce_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("closed by its owner") << false;
        QTest::newRow("destroyed") << true;
    }
    void closingEndsEveryWaitOnce()
    {
        QFETCH(bool, destroy);
        auto lock = std::make_unique<tk::AsyncLock>();
        QStringList log;
        tk::Completer<bool> releaseA, never;
        auto a = holdUntil(*lock, log, QStringLiteral("a"), releaseA);
        auto b = holdUntil(*lock, log, QStringLiteral("b"), never);
        auto c = holdUntil(*lock, log, QStringLiteral("c"), never);
        // a is done and b's turn is on its way when the lock closes.
        releaseA.complete(true);
        QCOMPARE(log, (QStringList{"a in", "a out"}));
        if (destroy)
            lock.reset();
        else
            lock->close();
        QCOMPARE(log, (QStringList{"a in", "a out", "b closed", "c closed"}));
        QVERIFY(b.isReady() && c.isReady());
        // The turn that was on its way resumes nobody.
        turnsOfTheLoop();
        QCOMPARE(log.size(), 4);
        if (!destroy) {
            // Later acquires do not wait either.
            auto d = holdUntil(*lock, log, QStringLiteral("d"), never);
            QCOMPARE(log.last(), QStringLiteral("d closed"));
            QVERIFY(!lock->isHeld());
        }
    }

    void aDestroyedWaiterLeavesTheQueue_data()
    {
        QTest::addColumn<bool>("letIn");
        QTest::newRow("while it waits") << false;
        // The lock had passed to it; its turn had not come yet.
        QTest::newRow("once the lock passed to it") << true;
    }
    void aDestroyedWaiterLeavesTheQueue()
    {
        QFETCH(bool, letIn);
        tk::AsyncLock lock;
        QStringList log;
        tk::Completer<bool> releaseA, releaseC;
        auto a = holdUntil(lock, log, QStringLiteral("a"), releaseA);
        std::optional<OwnedFrame> b(takeTurn(lock, log, QStringLiteral("b")));
        auto c = holdUntil(lock, log, QStringLiteral("c"), releaseC);
        if (letIn)
            releaseA.complete(true);
        b.reset();
        releaseA.complete(true);
        turnsOfTheLoop();
        QCOMPARE(log, (QStringList{"a in", "a out", "c in"}));
        releaseC.complete(true);
        turnsOfTheLoop();
        QVERIFY(!lock.isHeld());
        QCOMPARE(log.last(), QStringLiteral("c out"));
    }
};

QTEST_GUILESS_MAIN(TestAsyncLock)
#include "tst_async_lock.moc"
