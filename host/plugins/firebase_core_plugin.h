#pragma once

// moc cannot parse the C++20 headers that the coroutine library brings in; it needs none of them.
#ifndef Q_MOC_RUN
#include <tk/method_channel.h>
#endif

#include <QObject>

namespace tk {
class PluginRegistrar;
}

// The core bridge of the authentication service: initialises apps with their options, which the
// authentication bridge then reads (see FirebaseApps).
class FirebaseCorePlugin : public QObject {
    Q_OBJECT
public:
    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

    explicit FirebaseCorePlugin(tk::BinaryMessenger &messenger, QObject *parent = nullptr);
    ~FirebaseCorePlugin() override;

private:
    tk::MethodResult handle(const tk::MethodCall &call);
    tk::MethodResult initializeApp(const QCborValue &arguments);

    QPointer<tk::BinaryMessenger> m_messenger;
    tk::MethodChannel m_channel;
};
