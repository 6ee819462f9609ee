#pragma once

#include "tk/export.h"

#include "tk/messenger.h"

#include <QCborMap>
#include <QCoro/QCoroTask>
#include <QLatin1String>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace tk {

class MethodResult;

// The channel of the authentication service's core bridge: it keeps the apps that the application
// initialises, with the options that the other bridges of the service read.
//
//   "initializeApp"  {"name": text, "options": FirebaseOptions}  ->  {"name": text, "options": FirebaseOptions}
//
// Errors carry one of the codes below.
namespace firebase_core {
inline constexpr QLatin1String kChannel{"quorvin/firebase_core"};
inline constexpr QLatin1String kInitializeApp{"initializeApp"};
inline constexpr QLatin1String kDefaultAppName{"[DEFAULT]"};
// The plugin named in the errors that come from this bridge.
inline constexpr QLatin1String kPlugin{"firebase_core"};
inline constexpr QLatin1String kMissingOption{"missing-option"};
inline constexpr QLatin1String kDuplicateApp{"duplicate-app"};
inline constexpr QLatin1String kNoApp{"no-app"};
} // namespace firebase_core

// A failure reported by one of the service's bridges. `plugin` says which bridge answered
// ("firebase_core", "firebase_auth"); it is empty when no bridge could be reached at all, so that
// callers can tell a refusal of the service from a fault of the plumbing.
struct TK_EXPORT FirebaseException {
    QString plugin;
    QString code;
    QString message;

    bool isAuthError() const;
    // The failure of a method call: the bridge's coded error, or "channel-error" when nobody answered.
    static FirebaseException fromResult(const MethodResult &result, QLatin1String plugin);
};

// The outcome of an operation of the service: a value or a FirebaseException. A default-constructed
// result is a failure with the code "unknown", so that results can be waited for in tests.
template <typename T>
class FirebaseResult {
public:
    FirebaseResult() : m_error(FirebaseException{{}, QStringLiteral("unknown"), {}}) {}
    static FirebaseResult success(T value)
    {
        FirebaseResult result;
        result.m_value.emplace(std::move(value));
        result.m_error.reset();
        return result;
    }
    static FirebaseResult failure(FirebaseException error)
    {
        FirebaseResult result;
        result.m_error = std::move(error);
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    // Valid only when !ok().
    const FirebaseException &error() const { return *m_error; }

private:
    std::optional<T> m_value;
    std::optional<FirebaseException> m_error;
};

// An operation without a value: success() takes none.
template <>
class FirebaseResult<void> : public FirebaseResult<std::monostate> {
public:
    FirebaseResult() = default;
    static FirebaseResult success() { return FirebaseResult(FirebaseResult<std::monostate>::success({})); }
    static FirebaseResult failure(FirebaseException error)
    {
        return FirebaseResult(FirebaseResult<std::monostate>::failure(std::move(error)));
    }

private:
    explicit FirebaseResult(FirebaseResult<std::monostate> outcome) : FirebaseResult<std::monostate>(std::move(outcome)) {}
};

// The six options with which an app of the service is initialised. All are required.
struct TK_EXPORT FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString bundleId;

    // The name of the first option that is missing or empty ("apiKey", …), or an empty text.
    QString missingOption() const;

    QCborMap toCbor() const;
    // Entries that are absent or not texts read as empty options.
    static FirebaseOptions fromCbor(const QCborValue &value);

    bool operator==(const FirebaseOptions &) const = default;
};

// An initialised app of the service, as the core bridge confirmed it.
class TK_EXPORT FirebaseApp {
public:
    FirebaseApp() = default;
    FirebaseApp(QString name, FirebaseOptions options) : m_name(std::move(name)), m_options(std::move(options)) {}

    // Initialises the app `name` with `options` on the core bridge reached through `messenger`.
    // A missing or empty option fails with "missing-option" before anything is sent; initialising
    // an existing app again succeeds with the same options and fails with "duplicate-app" otherwise.
    static QCoro::Task<FirebaseResult<FirebaseApp>> initializeApp(BinaryMessenger &messenger, FirebaseOptions options,
                                                                  QString name = QString(firebase_core::kDefaultAppName));

    const QString &name() const { return m_name; }
    const FirebaseOptions &options() const { return m_options; }

private:
    QString m_name;
    FirebaseOptions m_options;
};

} // namespace tk
