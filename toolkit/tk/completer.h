#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace tk {

// A one-shot result that a coroutine can await and a callback can complete. Copies share one state.
// Completing twice keeps the first value. Whoever completes it resumes the waiting coroutine
// directly, so complete() is best called from a fresh turn of the event loop, not from inside the
// waiter's own call chain.
template <typename T>
class Completer {
public:
    Completer() : s(std::make_shared<State>()) {}

    bool isCompleted() const { return s->value.has_value(); }

    void complete(T value)
    {
        if (s->value)
            return;
        s->value.emplace(std::move(value));
        if (auto waiter = std::exchange(s->waiter, {}))
            waiter.resume();
    }

    auto operator co_await() const
    {
        struct Awaiter {
            std::shared_ptr<typename Completer::State> s;
            bool await_ready() const noexcept { return s->value.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) noexcept { s->waiter = handle; }
            T await_resume() { return std::move(*s->value); }
        };
        return Awaiter{s};
    }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> s;
};

} // namespace tk
