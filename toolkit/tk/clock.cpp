/*
 * Clock::current() returns a test-installed override or a SystemClock created on first use.
 * SystemClock maps ids to single-shot Qt timers that turn repeating after their first firing.
 * ManualClock keeps its timers in a map ordered by due time, then by scheduling sequence, and
 * fires them only from advance(). Timer and DelayAwaitable each record the clock that was current
 * when they started, with its lifetime token, and cancel on that clock only while the token has
 * not expired.
 */
#include "tk/clock.h"

#include <QTimer>

#include <unordered_map>

namespace tk {

namespace {
Clock *g_override = nullptr;

SystemClock &systemClock()
{
    static SystemClock clock;
    return clock;
}
} // namespace

Clock &Clock::current() { return g_override ? *g_override : systemClock(); }

void Clock::setCurrent(Clock *clock) { g_override = clock; }

// ---- SystemClock

struct SystemClock::Private {
    // Parents every timer, so timers already erased from the map but still awaiting deleteLater go
    // with it.
    QObject context;
    TimerId nextId = 1;
    std::unordered_map<TimerId, QTimer *> timers;
};

SystemClock::SystemClock() : d(std::make_unique<Private>()) {}

SystemClock::~SystemClock()
{
    for (auto &[id, timer] : d->timers)
        delete timer;
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

Clock::TimerId SystemClock::schedule(milliseconds delay, Callback callback, milliseconds period)
{
    const TimerId id = d->nextId++;
    auto *timer = new QTimer(&d->context);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    d->timers.emplace(id, timer);
    QObject::connect(timer, &QTimer::timeout, &d->context, [this, id, timer, period, cb = std::move(callback)] {
        if (period.count() > 0) {
            // First firing after `delay`, then every `period`: delay 100 and period 500 fire at
            // 100, 600, 1100.
            if (timer->isSingleShot()) {
                timer->setSingleShot(false);
                timer->start(period);
            }
            auto keep = cb; // the callback may cancel this very timer
            keep();
        } else {
            // A one-shot timer leaves the map before its callback runs, so pendingTimers()
            // excludes it and a cancel() from inside finds nothing.
            d->timers.erase(id);
            timer->deleteLater();
            auto keep = cb;
            keep();
        }
    });
    timer->start(delay);
    return id;
}

void SystemClock::cancel(TimerId id)
{
    auto it = d->timers.find(id);
    if (it == d->timers.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    d->timers.erase(it);
}

int SystemClock::pendingTimers() const { return int(d->timers.size()); }

// ---- ManualClock

ManualClock::ManualClock(QDateTime start) : m_now(std::move(start)) {}

ManualClock::~ManualClock() = default;

Clock::TimerId ManualClock::schedule(milliseconds delay, Callback callback, milliseconds period)
{
    const TimerId id = m_nextId++;
    // A negative delay is clamped, making the timer due at the current time.
    const qint64 due = m_now.toMSecsSinceEpoch() + std::max<qint64>(0, delay.count());
    m_timers.emplace(std::make_pair(due, m_sequence++),
                     Entry{id, period, std::make_shared<Callback>(std::move(callback))});
    return id;
}

void ManualClock::cancel(TimerId id)
{
    // Linear scan, because the map is keyed by due time rather than by id.
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second.id == id) {
            m_timers.erase(it);
            return;
        }
    }
}

void ManualClock::advance(milliseconds by)
{
    const qint64 target = m_now.toMSecsSinceEpoch() + std::max<qint64>(0, by.count());
    while (!m_timers.empty()) {
        auto it = m_timers.begin();
        if (it->first.first > target)
            break;
        const qint64 due = it->first.first;
        // Copied because erase invalidates the iterator; the shared callback stays alive.
        Entry entry = it->second;
        m_timers.erase(it);
        // Re-queued before the callback, so the callback can cancel it. Period 500 due at 1000
        // with advance(1200): it fires at 1000, is re-queued at 1500, which is past the target,
        // and the loop stops.
        if (entry.period.count() > 0)
            m_timers.emplace(std::make_pair(due + entry.period.count(), m_sequence++), entry);
        m_now = m_now.addMSecs(due - m_now.toMSecsSinceEpoch());
        (*entry.callback)();
    }
    // Timers scheduled by callbacks that fall due before the target also ran, since each pass
    // rereads the front.
    m_now = m_now.addMSecs(target - m_now.toMSecsSinceEpoch());
}

// ---- Timer

void Timer::start(milliseconds delay, Clock::Callback callback)
{
    stop();
    m_clock = &Clock::current();
    m_clockAlive = m_clock->lifetime();
    m_repeating = false;
    m_id = m_clock->schedule(delay, [this, cb = std::move(callback)] {
        // Cleared before the callback, so isActive() is false inside it and a restart keeps its
        // new id.
        m_id = 0;
        auto keep = cb; // the callback may destroy or restart this timer
        keep();
    }, milliseconds(0));
}

void Timer::startPeriodic(milliseconds period, Clock::Callback callback)
{
    stop();
    m_clock = &Clock::current();
    m_clockAlive = m_clock->lifetime();
    m_repeating = true;
    m_id = m_clock->schedule(period, std::move(callback), period);
}

void Timer::stop()
{
    // A clock that went took its timers with it.
    if (m_id != 0 && m_clock && !m_clockAlive.expired())
        m_clock->cancel(m_id);
    m_id = 0;
}

// ---- DelayAwaitable

DelayAwaitable::DelayAwaitable(milliseconds duration, CancellationToken token)
    : m_duration(duration), m_token(std::move(token))
{
}

DelayAwaitable::~DelayAwaitable()
{
    // Withdraws the pending timer and cancel callback, so neither reaches a destroyed awaitable.
    if (m_timer && m_clock && !m_clockAlive.expired())
        m_clock->cancel(m_timer);
    if (m_cancelCallback)
        m_token.removeCallback(m_cancelCallback);
}

void DelayAwaitable::await_suspend(std::coroutine_handle<> handle)
{
    m_handle = handle;
    m_clock = &Clock::current();
    m_clockAlive = m_clock->lifetime();
    m_timer = m_clock->schedule(m_duration, [this] {
        m_timer = 0;
        finish(true);
    }, milliseconds(0));
    m_cancelCallback = m_token.onCancel([this] {
        m_cancelCallback = 0;
        if (m_timer && !m_clockAlive.expired()) {
            m_clock->cancel(m_timer);
            m_timer = 0;
        }
        finish(false);
    });
}

void DelayAwaitable::finish(bool elapsed)
{
    // Whichever of elapse and cancel comes first resumes the coroutine; the later one returns
    // here.
    if (!m_handle)
        return;
    if (m_cancelCallback) {
        m_token.removeCallback(m_cancelCallback);
        m_cancelCallback = 0;
    }
    m_elapsed = elapsed;
    // Cleared before resuming, because the resumed coroutine may destroy this awaitable.
    auto handle = std::exchange(m_handle, {});
    handle.resume();
}

} // namespace tk
