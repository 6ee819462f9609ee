#pragma once

#include "tk/export.h"

#include "tk/cancellation.h"

#include <QDateTime>
#include <QObject>
#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>

namespace tk {

using std::chrono::milliseconds;

// Every timer, delay, periodic tick and "now" of the application goes through the current clock.
// Production uses SystemClock (the event loop's timers and the local time); tests install a
// ManualClock and advance it, so that long waits are tested without sleeping.
class TK_EXPORT Clock {
public:
    using Callback = std::function<void()>;
    using TimerId = quint64;

    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    // Runs `callback` after `delay`, then every `period` when period > 0. Ids are never 0.
    virtual TimerId schedule(milliseconds delay, Callback callback, milliseconds period = milliseconds(0)) = 0;
    virtual void cancel(TimerId id) = 0;
    virtual int pendingTimers() const = 0;

    // The clock in force. Never null: the system clock unless a test installed another one.
    static Clock &current();
    // Installs `clock` (not owned); nullptr restores the system clock.
    static void setCurrent(Clock *clock);

    // Expires when this clock goes: a timer or delay started on it then leaves it alone (a test's
    // manual clock may go while an answer that restarts a timer is still on its way).
    std::weak_ptr<const int> lifetime() const { return m_alive; }

private:
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

class TK_EXPORT SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;

    QDateTime now() const override;
    TimerId schedule(milliseconds delay, Callback callback, milliseconds period) override;
    void cancel(TimerId id) override;
    int pendingTimers() const override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A clock that only moves when told to. advance() runs every timer that falls due on the way, in
// order of due time (then of scheduling), with now() set to each timer's due time while it runs.
class TK_EXPORT ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
    ~ManualClock() override;

    QDateTime now() const override { return m_now; }
    TimerId schedule(milliseconds delay, Callback callback, milliseconds period) override;
    void cancel(TimerId id) override;
    int pendingTimers() const override { return int(m_timers.size()); }

    void advance(milliseconds by);
    void setNow(const QDateTime &now) { m_now = now; }

private:
    struct Entry {
        TimerId id;
        milliseconds period;
        std::shared_ptr<Callback> callback;
    };
    QDateTime m_now;
    TimerId m_nextId = 1;
    quint64 m_sequence = 0;
    // key: (due time in ms since epoch, scheduling sequence)
    std::map<std::pair<qint64, quint64>, Entry> m_timers;
};

// Installs a clock for the lifetime of this object (tests).
class TK_EXPORT ScopedClock {
public:
    explicit ScopedClock(Clock &clock) { Clock::setCurrent(&clock); }
    ~ScopedClock() { Clock::setCurrent(nullptr); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

// A timer owned by its holder: destroying or stopping it cancels what is pending. Uses the clock
// that was current when it was started.
class TK_EXPORT Timer {
public:
    Timer() = default;
    ~Timer() { stop(); }
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    void start(milliseconds delay, Clock::Callback callback);
    // First call after `period`, then every `period`.
    void startPeriodic(milliseconds period, Clock::Callback callback);
    void stop();
    bool isActive() const { return m_id != 0; }

private:
    Clock *m_clock = nullptr;
    std::weak_ptr<const int> m_clockAlive;
    Clock::TimerId m_id = 0;
    bool m_repeating = false;
};

// Awaitable delay on the current clock. Resumes with true once `duration` has passed, or with false
// as soon as `token` is cancelled (at once when it is cancelled already).
class TK_EXPORT DelayAwaitable {
public:
    DelayAwaitable(milliseconds duration, CancellationToken token);
    // Movable only before it is awaited (the coroutine machinery may move it into place).
    DelayAwaitable(DelayAwaitable &&other) noexcept
        : m_duration(other.m_duration), m_token(other.m_token)
    {
    }
    DelayAwaitable(const DelayAwaitable &) = delete;
    DelayAwaitable &operator=(const DelayAwaitable &) = delete;
    ~DelayAwaitable();

    bool await_ready() const noexcept { return m_token.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const noexcept { return m_elapsed; }

private:
    void finish(bool elapsed);

    milliseconds m_duration;
    CancellationToken m_token;
    Clock *m_clock = nullptr;
    std::weak_ptr<const int> m_clockAlive;
    Clock::TimerId m_timer = 0;
    int m_cancelCallback = 0;
    bool m_elapsed = false;
    std::coroutine_handle<> m_handle;
};

inline DelayAwaitable delay(milliseconds duration, CancellationToken token = {})
{
    return DelayAwaitable(duration, std::move(token));
}

} // namespace tk
