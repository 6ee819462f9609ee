#pragma once

#include <tk/engine.h>
#include <tk/method_channel.h>

#include <QObject>
#include <QPointer>
#include <QWidget>

// Serves "quorvin/screen_info" from QGuiApplication's screens.
class ScreenInfoPlugin : public QObject {
    Q_OBJECT
public:
    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

    // `view`: a widget in the application's window, whose screen is the current screen.
    ScreenInfoPlugin(tk::BinaryMessenger &messenger, QWidget *view, QObject *parent = nullptr);
    ~ScreenInfoPlugin() override;

private:
    void handle(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result);

    tk::MethodChannel m_channel;
    QPointer<QWidget> m_view;
};
