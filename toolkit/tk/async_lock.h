#pragma once

#include "tk/export.h"

#include <coroutine>
#include <deque>
#include <memory>
#include <utility>

namespace tk {

// Lets one coroutine through at a time: `auto turn = co_await lock.acquire();` waits until the
// lock is free and holds it until `turn` goes, however the coroutine leaves its scope. The others
// wait in the order they came; each is let in on a later turn of the event loop than the release,
// never from inside the releasing coroutine's own call chain, and each is resumed once.
//
// close() ends every wait at once: the waiters resume with an empty holder, and so does every
// later acquire. Its owner closes the lock when it goes (destroying the lock closes it too), and
// a waiter that finds its holder empty must not touch the owner. A waiting coroutine whose frame
// is destroyed leaves the queue; if the lock had already passed to it, it passes on.
class TK_EXPORT AsyncLock {
    struct State;

public:
    // Holds the lock while it exists; its end lets the next waiter in. Empty (and holding nothing)
    // when the lock was closed.
    class TK_EXPORT Holder {
    public:
        Holder(Holder &&other) noexcept = default;
        Holder &operator=(Holder &&) = delete;
        ~Holder();

        explicit operator bool() const { return m_state != nullptr; }

    private:
        friend class AsyncLock;
        explicit Holder(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };

    // What acquire() gives to co_await.
    class TK_EXPORT Acquire {
    public:
        explicit Acquire(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        Acquire(Acquire &&other) noexcept
            : m_state(std::move(other.m_state)), m_waiting(std::exchange(other.m_waiting, {}))
        {
        }
        Acquire &operator=(Acquire &&) = delete;
        ~Acquire();

        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        Holder await_resume() noexcept;

    private:
        std::shared_ptr<State> m_state;
        std::coroutine_handle<> m_waiting; // set while this coroutine waits in the queue
    };

    AsyncLock();
    ~AsyncLock();
    AsyncLock(const AsyncLock &) = delete;
    AsyncLock &operator=(const AsyncLock &) = delete;

    Acquire acquire() { return Acquire(m_state); }
    bool isHeld() const;
    bool isClosed() const;
    void close();

private:
    std::shared_ptr<State> m_state;
};

} // namespace tk
