#pragma once

#include "tk/cancellation.h"
#include "tk/export.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tk {

// How unlessCancelled() ends, unless it is given an error of its own, when its token is
// cancelled before the task ends.
class TK_EXPORT Cancelled : public std::exception {
public:
    const char *what() const noexcept override;
};

namespace unless_cancelled_detail {

// One wait raced against a token: whichever comes first resumes the waiter.
template <typename T>
struct Race {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool finished = false;
    bool cancelled = false;
    std::coroutine_handle<> waiter;

    void finish()
    {
        finished = true;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

template <typename T>
QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<Race<T>> race)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            T value = co_await std::move(task); // not inside the call: g++ 12 frees such temporaries early
            race->value.emplace(std::move(value));
        }
    } catch (...) {
        race->error = std::current_exception();
    }
    if (!race->finished)
        race->finish();
}

template <typename T>
struct Awaiter {
    Race<T> *race;
    bool await_ready() const noexcept { return race->finished; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { race->waiter = handle; }
    void await_resume() const noexcept {}
};

} // namespace unless_cancelled_detail

// Waits for `task` and answers what it gives (or throws what it throws), unless `token` is
// cancelled first: then it throws `error` at once, from inside cancel(), and at once too for a
// token that is cancelled already. The task then runs on by itself and its end is not heard, so it
// must hold nothing that the canceller lets go:
//
//   const QString uuid = co_await tk::unlessCancelled(installation->uuid(), m_closing, ServiceClosed());
template <typename T, typename Error>
QCoro::Task<T> unlessCancelled(QCoro::Task<T> task, CancellationToken token, Error error)
{
    using namespace unless_cancelled_detail;
    if (token.isCancelled())
        throw error;
    auto race = std::make_shared<Race<T>>();
    run(std::move(task), race);
    const int callback = token.onCancel([race] {
        if (race->finished)
            return;
        race->cancelled = true;
        race->finish();
    });
    // A named awaiter: g++ 12 releases a temporary one twice when it does not suspend.
    Awaiter<T> awaiter{race.get()};
    co_await awaiter;
    token.removeCallback(callback);
    if (race->cancelled)
        throw error;
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>) {
        T value = std::move(*race->value);
        co_return value;
    }
}

// The same, ending with tk::Cancelled.
template <typename T>
QCoro::Task<T> unlessCancelled(QCoro::Task<T> task, CancellationToken token)
{
    return unlessCancelled(std::move(task), std::move(token), Cancelled());
}

} // namespace tk
