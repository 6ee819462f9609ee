#pragma once

#include "tk/message_codec.h"
#include "tk/method_channel.h"

#include <QCoro/QCoroTask>

#include <utility>
#include <variant>

namespace tk {

// The outcome of one call to a native plugin: a value, or the plugin's coded error.
template <typename T>
class PlatformResult {
public:
    // A default-made result is a failure ("not-done"), so that an unfinished call never passes for a
    // successful one.
    PlatformResult() : m_state(ChannelError{QStringLiteral("not-done"), {}, {}}) {}

    static PlatformResult success(T value) { return PlatformResult(std::in_place_index<0>, std::move(value)); }
    static PlatformResult failure(ChannelError error) { return PlatformResult(std::in_place_index<1>, std::move(error)); }
    static PlatformResult failure(QString code, QString message)
    {
        return failure(ChannelError{std::move(code), std::move(message), {}});
    }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only on success.
    const T &value() const { return std::get<0>(m_state); }
    T &value() { return std::get<0>(m_state); }
    // Only on failure.
    const ChannelError &error() const { return std::get<1>(m_state); }

private:
    template <std::size_t I, typename V>
    PlatformResult(std::in_place_index_t<I> index, V &&value) : m_state(index, std::forward<V>(value))
    {
    }
    std::variant<T, ChannelError> m_state;
};

// The outcome of a call that answers nothing but success or failure.
using PlatformStatus = PlatformResult<std::monostate>;

namespace platform {

// Error codes that every channel may answer.
inline constexpr char kErrorNotImplemented[] = "channel-not-implemented";
inline constexpr char kErrorBadAnswer[] = "channel-bad-answer";
inline constexpr char kErrorInvalidArgument[] = "invalid-argument";

// Calls `method` on `channel` and turns the answer into a PlatformResult<T>: a plugin's error is
// passed on, a call that nobody serves becomes kErrorNotImplemented, and a success is handed to
// `decode`, which returns the result (a failure with kErrorBadAnswer when the value is malformed).
// Everything is taken by value, so the caller's objects may go away while the call runs.
template <typename T, typename Decode>
QCoro::Task<PlatformResult<T>> invoke(MethodChannel channel, QString method, QCborValue arguments, Decode decode)
{
    const MethodResult answer = co_await channel.invokeMethod(method, arguments);
    if (answer.isError())
        co_return PlatformResult<T>::failure(answer.error());
    if (answer.isNotImplemented())
        co_return PlatformResult<T>::failure(QString::fromLatin1(kErrorNotImplemented),
                                             QStringLiteral("No plugin answers %1 on %2").arg(method, channel.name()));
    co_return decode(answer.value());
}

// invoke() for methods whose answer carries no value.
inline QCoro::Task<PlatformStatus> invokeStatus(MethodChannel channel, QString method, QCborValue arguments = {})
{
    return invoke<std::monostate>(std::move(channel), std::move(method), std::move(arguments),
                                  [](const QCborValue &) { return PlatformStatus::success({}); });
}

template <typename T>
PlatformResult<T> badAnswer(const QString &what)
{
    return PlatformResult<T>::failure(QString::fromLatin1(kErrorBadAnswer), what);
}

} // namespace platform
} // namespace tk
