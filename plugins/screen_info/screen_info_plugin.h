#pragma once

#include <tk/engine.h>
#include <tk/platform/method_plugin.h>
#include <QPointer>
#include <QWidget>

// Serves "quorvin/screen_info" from QGuiApplication's screens.
class TK_PLUGIN_EXPORT ScreenInfoPlugin : public tk::platform::MethodPlugin {
    Q_OBJECT
public:
    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

    // `view`: a widget in the application's window, whose screen is the current screen.
    ScreenInfoPlugin(tk::BinaryMessenger &messenger, QWidget *view, QObject *parent = nullptr);

private:
    void handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result) override;

    QPointer<QWidget> m_view;
};
