/*
 * Answers the core channel's app initialisation by checking the app's options and recording them
 * by name in the messenger's FirebaseApps, where the authentication bridge reads them. Each call
 * is answered at once with what handle() returns, and a repeated initialisation of a name succeeds
 * only when its options equal those already recorded.
 */
#include "firebase_core_plugin.h"

#include "firebase_apps.h"

#include <tk/engine.h>
#include <tk/platform/firebase_core.h>

#include <QCborMap>

using namespace tk;

void FirebaseCorePlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    if (registrar)
        registrar->keep(new FirebaseCorePlugin(registrar->messenger()));
}

FirebaseCorePlugin::FirebaseCorePlugin(BinaryMessenger &messenger, QObject *parent)
    : QObject(parent), m_messenger(&messenger), m_channel(messenger, QString(firebase_core::kChannel))
{
    m_channel.setMethodCallHandler([this](const MethodCall &call, MethodChannel::ResultCallback result) {
        result(handle(call));
    });
}

// Clearing the handler keeps the channel from calling the lambda, which captures this, once the
// plugin is gone.
FirebaseCorePlugin::~FirebaseCorePlugin() { m_channel.setMethodCallHandler({}); }

MethodResult FirebaseCorePlugin::handle(const MethodCall &call)
{
    if (call.method == firebase_core::kInitializeApp)
        return initializeApp(call.arguments);
    return MethodResult::notImplemented();
}

MethodResult FirebaseCorePlugin::initializeApp(const QCborValue &arguments)
{
    // m_messenger is a QPointer, so it reads null once the messenger has been destroyed.
    if (!m_messenger)
        return MethodResult::error(QString(firebase_core::kNoApp), QStringLiteral("The engine has gone"));
    const QCborMap map = arguments.toMap();
    QString name = map.value(QStringLiteral("name")).toString();
    if (name.isEmpty())
        name = QString(firebase_core::kDefaultAppName);
    const FirebaseOptions options = FirebaseOptions::fromCbor(map.value(QStringLiteral("options")));
    const QString missing = options.missingOption();
    if (!missing.isEmpty())
        return MethodResult::error(QString(firebase_core::kMissingOption),
                                   QStringLiteral("The option %1 is missing or empty").arg(missing));

    FirebaseApps &apps = FirebaseApps::of(*m_messenger);
    // Initialising an existing name again with equal options records nothing and answers as the
    // first call did.
    if (const auto existing = apps.options(name)) {
        if (*existing != options)
            return MethodResult::error(QString(firebase_core::kDuplicateApp),
                                       QStringLiteral("The app %1 already exists with other options").arg(name));
    } else {
        apps.add(name, options);
    }
    return MethodResult::success(QCborMap{{QStringLiteral("name"), name}, {QStringLiteral("options"), options.toCbor()}});
}
