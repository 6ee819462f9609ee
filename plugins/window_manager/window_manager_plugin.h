#pragma once

#include <tk/engine.h>
#include <tk/platform/method_plugin.h>
#include <QPointer>
#include <QWidget>

// Serves "quorvin/window_manager" on the top-level window of the engine's view, with Qt's own
// semantics: sizes are the window's content, and minimum = maximum = size fixes the window's size.
class TK_PLUGIN_EXPORT WindowManagerPlugin : public tk::platform::MethodPlugin {
    Q_OBJECT
public:
    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

    WindowManagerPlugin(tk::BinaryMessenger &messenger, QWidget *view, QObject *parent = nullptr);

private:
    void handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result) override;
    tk::MethodResult handle(QWidget *window, const tk::MethodCall &call);
    static tk::MethodResult setTitleBarStyle(QWidget *window, const QCborValue &arguments);
    static tk::MethodResult setSkipTaskbar(QWidget *window, const QCborValue &arguments);
    static tk::MethodResult center(QWidget *window);
    static tk::MethodResult show(QWidget *window);

    QPointer<QWidget> m_view;
};
