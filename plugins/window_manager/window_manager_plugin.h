#pragma once

#include <tk/engine.h>
#include <tk/method_channel.h>

#include <QObject>
#include <QPointer>
#include <QWidget>

// Serves "quorvin/window_manager" on the top-level window of the engine's view, with Qt's own
// semantics: sizes are the window's content, and minimum = maximum = size fixes the window's size.
class WindowManagerPlugin : public QObject {
    Q_OBJECT
public:
    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

    WindowManagerPlugin(tk::BinaryMessenger &messenger, QWidget *view, QObject *parent = nullptr);
    ~WindowManagerPlugin() override;

private:
    tk::MethodResult handle(QWidget *window, const tk::MethodCall &call);
    static tk::MethodResult setTitleBarStyle(QWidget *window, const QCborValue &arguments);
    static tk::MethodResult setSkipTaskbar(QWidget *window, const QCborValue &arguments);
    static tk::MethodResult center(QWidget *window);
    static tk::MethodResult show(QWidget *window);

    tk::MethodChannel m_channel;
    QPointer<QWidget> m_view;
};
