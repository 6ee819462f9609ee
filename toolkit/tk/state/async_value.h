#pragma once

#include "tk/state/errors.h"

#include <QString>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tk {

// The three-state value of an asynchronous result: loading, error (with its cause) or data.
//
// A value that is being rebuilt keeps what it had, with one of two marks:
// - refreshing: rebuilt because it was invalidated. It still presents its previous data or error
//   (kind() is Data or Error) and isLoading() is true. Screens keep showing the old content.
// - reloading: rebuilt because a provider it watches changed. kind() is Loading; the previous
//   data (or error) is still carried, but readers treat it as loading.
// A new result (data or error) replaces everything: an error carries no earlier data.
template <typename T>
class AsyncValue {
public:
    enum class Kind { Loading, Data, Error };

    AsyncValue() = default; // loading, nothing carried

    static AsyncValue loading() { return {}; }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.m_kind = Kind::Data;
        v.m_value.emplace(std::move(value));
        return v;
    }
    static AsyncValue error(std::exception_ptr cause)
    {
        AsyncValue v;
        v.m_kind = Kind::Error;
        v.m_error = std::move(cause);
        return v;
    }
    template <typename E>
        requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>)
    static AsyncValue error(E &&exception)
    {
        return error(std::make_exception_ptr(std::forward<E>(exception)));
    }

    // What readers should present: loading, data or error.
    Kind kind() const { return m_kind; }
    // A build is running: first load, refresh or reload.
    bool isLoading() const { return m_kind == Kind::Loading || m_refreshing; }
    bool isRefreshing() const { return m_refreshing; }
    bool isReloading() const { return m_reloading; }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return static_cast<bool>(m_error); }

    // The data held or carried (also while reloading); null when there is none.
    const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }
    // The data; rethrows the cause of an error, throws StateError while there is no data.
    const T &requireValue() const
    {
        if (m_kind == Kind::Error)
            std::rethrow_exception(m_error);
        if (!m_value)
            throw StateError("AsyncValue has no data");
        return *m_value;
    }
    std::exception_ptr error() const { return m_error; }
    // The cause's what() text (empty without an error).
    QString errorText() const
    {
        if (!m_error)
            return {};
        try {
            std::rethrow_exception(m_error);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("unknown error");
        }
    }
    // A copy of the cause when it is an E (or derives from it).
    template <typename E>
    std::optional<E> errorAs() const
    {
        if (!m_error)
            return std::nullopt;
        try {
            std::rethrow_exception(m_error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }

    // Calls onData(const T &), onError(std::exception_ptr) or onLoading() by kind(): a refreshing
    // value presents its data or error, a reloading value is loading.
    template <typename OnData, typename OnError, typename OnLoading>
    decltype(auto) when(OnData &&onData, OnError &&onError, OnLoading &&onLoading) const
    {
        switch (m_kind) {
        case Kind::Data:
            return std::forward<OnData>(onData)(*m_value);
        case Kind::Error:
            return std::forward<OnError>(onError)(m_error);
        case Kind::Loading:
            break;
        }
        return std::forward<OnLoading>(onLoading)();
    }

    // The same value with its data mapped through f (kind, marks and error kept). When f throws,
    // the result is an error value with that cause.
    template <typename F, typename U = std::decay_t<std::invoke_result_t<F, const T &>>>
    AsyncValue<U> whenData(F &&f) const
    {
        AsyncValue<U> out;
        out.m_kind = static_cast<typename AsyncValue<U>::Kind>(m_kind);
        out.m_error = m_error;
        out.m_refreshing = m_refreshing;
        out.m_reloading = m_reloading;
        if (m_value) {
            try {
                out.m_value.emplace(std::forward<F>(f)(*m_value));
            } catch (...) {
                return AsyncValue<U>::error(std::current_exception());
            }
        }
        return out;
    }

    // This value as it is presented while an invalidated build runs.
    AsyncValue asRefreshing() const
    {
        if (m_kind == Kind::Loading && !m_refreshing)
            return *this; // nothing to present yet: stays loading
        AsyncValue v = *this;
        v.m_refreshing = true;
        v.m_reloading = false;
        return v;
    }
    // This value as it is presented while a build caused by a changed dependency runs.
    AsyncValue asReloading() const
    {
        AsyncValue v = *this;
        v.m_kind = Kind::Loading;
        v.m_refreshing = false;
        v.m_reloading = m_value.has_value() || m_error;
        return v;
    }

private:
    template <typename>
    friend class AsyncValue;

    Kind m_kind = Kind::Loading;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_refreshing = false;
    bool m_reloading = false;
};

} // namespace tk
