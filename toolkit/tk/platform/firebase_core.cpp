/*
 * Implements the core bridge's types: failures built from method results, the six required app
 * options and the initialisation call. The options are handled through one table of names and
 * pointers to members, so checking, encoding and decoding all walk the same six fields in the same
 * order. initializeApp checks the options locally, then sends the name and options and builds the
 * app from the bridge's answer.
 */
#include "tk/platform/firebase_core.h"

#include "tk/method_channel.h"

#include <array>

namespace tk {

namespace {

struct OptionField {
    const char *name;
    QString FirebaseOptions::*member;
};

// The table's order decides which option missingOption names first; its names are the keys used on
// the channel.
constexpr std::array<OptionField, 6> kOptionFields{{
    {"apiKey", &FirebaseOptions::apiKey},
    {"appId", &FirebaseOptions::appId},
    {"messagingSenderId", &FirebaseOptions::messagingSenderId},
    {"projectId", &FirebaseOptions::projectId},
    {"storageBucket", &FirebaseOptions::storageBucket},
    {"bundleId", &FirebaseOptions::bundleId},
}};

} // namespace

// Channel errors carry an empty plugin, so they never count as authentication errors.
bool FirebaseException::isAuthError() const { return plugin == QLatin1String("firebase_auth"); }

FirebaseException FirebaseException::fromResult(const MethodResult &result, QLatin1String plugin)
{
    if (result.isError())
        return {QString(plugin), result.error().code, result.error().message};
    // Any result that is not a coded error, as when nobody answered, becomes "channel-error" with
    // an empty plugin.
    return {{}, QStringLiteral("channel-error"), QStringLiteral("The %1 bridge is not available").arg(plugin)};
}

QString FirebaseOptions::missingOption() const
{
    for (const auto &field : kOptionFields)
        if ((this->*field.member).trimmed().isEmpty())
            return QString::fromLatin1(field.name);
    return {};
}

QCborMap FirebaseOptions::toCbor() const
{
    QCborMap map;
    for (const auto &field : kOptionFields)
        map.insert(QString::fromLatin1(field.name), this->*field.member);
    return map;
}

FirebaseOptions FirebaseOptions::fromCbor(const QCborValue &value)
{
    FirebaseOptions options;
    const QCborMap map = value.toMap();
    for (const auto &field : kOptionFields) {
        const QCborValue entry = map.value(QString::fromLatin1(field.name));
        // A non-map value or an entry that is not a text leaves that option empty.
        if (entry.isString())
            options.*field.member = entry.toString();
    }
    return options;
}

QCoro::Task<FirebaseResult<FirebaseApp>> FirebaseApp::initializeApp(BinaryMessenger &messenger,
                                                                    FirebaseOptions options, QString name)
{
    using Result = FirebaseResult<FirebaseApp>;
    const QString missing = options.missingOption();
    if (!missing.isEmpty())
        co_return Result::failure({QString(firebase_core::kPlugin), QString(firebase_core::kMissingOption),
                                   QStringLiteral("The option %1 is missing or empty").arg(missing)});
    if (name.isEmpty())
        name = QString(firebase_core::kDefaultAppName);

    MethodChannel channel(messenger, QString(firebase_core::kChannel));
    QCborMap arguments;
    arguments.insert(QStringLiteral("name"), name);
    arguments.insert(QStringLiteral("options"), options.toCbor());
    const MethodResult answer = co_await channel.invokeMethod(QString(firebase_core::kInitializeApp), arguments);
    if (!answer.isSuccess())
        co_return Result::failure(FirebaseException::fromResult(answer, firebase_core::kPlugin));
    const QCborMap app = answer.value().toMap();
    // The answer's name is used when it is a text, else the requested name; the options come from
    // the answer, so the app holds what the bridge kept.
    co_return Result::success(FirebaseApp(app.value(QStringLiteral("name")).toString(name),
                                          FirebaseOptions::fromCbor(app.value(QStringLiteral("options")))));
}

} // namespace tk
