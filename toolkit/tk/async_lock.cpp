#include "tk/async_lock.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace tk {

struct AsyncLock::State {
    bool busy = false;
    bool closed = false;
    std::deque<std::coroutine_handle<>> waiters;
    std::coroutine_handle<> handover; // the waiter let in, until its turn of the event loop comes

    // The holder is done: the next waiter gets the lock, resumed on a fresh turn of the event loop
    // (or by close(), should that come first).
    static void release(const std::shared_ptr<State> &state)
    {
        if (state->closed)
            return;
        if (state->waiters.empty()) {
            state->busy = false;
            return;
        }
        state->handover = state->waiters.front();
        state->waiters.pop_front();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [state] {
            if (auto next = std::exchange(state->handover, {}))
                next.resume();
        }, Qt::QueuedConnection);
    }
};

AsyncLock::Holder::~Holder()
{
    if (m_state)
        State::release(m_state);
}

bool AsyncLock::Acquire::await_ready() noexcept
{
    if (m_state->closed)
        return true;
    if (m_state->busy)
        return false;
    m_state->busy = true;
    return true;
}

void AsyncLock::Acquire::await_suspend(std::coroutine_handle<> handle)
{
    m_waiting = handle;
    m_state->waiters.push_back(handle);
}

AsyncLock::Holder AsyncLock::Acquire::await_resume() noexcept
{
    m_waiting = {};
    return Holder(m_state->closed ? nullptr : m_state);
}

AsyncLock::Acquire::~Acquire()
{
    if (!m_state || !m_waiting)
        return;
    // The waiting coroutine's frame is being destroyed: it must never be resumed.
    if (m_state->handover == m_waiting) {
        m_state->handover = {};
        State::release(m_state);
        return;
    }
    std::erase(m_state->waiters, m_waiting);
}

AsyncLock::AsyncLock() : m_state(std::make_shared<State>()) {}

AsyncLock::~AsyncLock() { close(); }

bool AsyncLock::isHeld() const { return m_state->busy && !m_state->closed; }

bool AsyncLock::isClosed() const { return m_state->closed; }

void AsyncLock::close()
{
    const std::shared_ptr<State> state = m_state; // a resumed waiter may destroy the lock
    state->closed = true;
    if (auto next = std::exchange(state->handover, {}))
        next.resume();
    // One at a time from the queue itself, so that a waiter whose frame a resumed one destroys
    // has left the queue before its turn.
    while (!state->waiters.empty()) {
        const std::coroutine_handle<> waiter = state->waiters.front();
        state->waiters.pop_front();
        waiter.resume();
    }
}

} // namespace tk
