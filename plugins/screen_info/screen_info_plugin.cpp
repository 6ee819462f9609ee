/*
 * Answers the screen-info channel with CBOR descriptions of attached screens: name, full and
 * available geometry, pixel ratio, and whether the screen is primary. The list method puts the
 * primary screen first. The current-screen method uses the screen of the window that holds the
 * view.
 */
#include "screen_info_plugin.h"

#include <tk/platform/geometry_codec.h>
#include <tk/platform/screen_info.h>

#include <QCborArray>
#include <QGuiApplication>
#include <QScreen>

namespace ch = tk::screen_info_channel;

namespace {

QCborMap describe(const QScreen *screen)
{
    return {{QLatin1String(ch::kScreenName), screen->name()},
            {QLatin1String(ch::kGeometry), tk::platform::encodeRect(screen->geometry())},
            {QLatin1String(ch::kAvailableGeometry), tk::platform::encodeRect(screen->availableGeometry())},
            {QLatin1String(ch::kDevicePixelRatio), screen->devicePixelRatio()},
            {QLatin1String(ch::kPrimary), screen == QGuiApplication::primaryScreen()}};
}

tk::MethodResult noScreen()
{
    return tk::MethodResult::error(QString::fromLatin1(ch::kErrorNoScreen), QStringLiteral("No screen is attached"));
}

} // namespace

void ScreenInfoPlugin::registerWithRegistrar(tk::PluginRegistrar *registrar)
{
    if (!registrar)
        return;
    registrar->keep(new ScreenInfoPlugin(registrar->messenger(), registrar->view()));
}

ScreenInfoPlugin::ScreenInfoPlugin(tk::BinaryMessenger &messenger, QWidget *view, QObject *parent)
    : MethodPlugin(messenger, ch::kName, parent), m_view(view)
{
}

void ScreenInfoPlugin::handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result)
{
    if (call.method == QLatin1String(ch::kGetScreens)) {
        QCborArray screens;
        const QScreen *primary = QGuiApplication::primaryScreen();
        // With no primary screen the list holds only the other screens, and it can be empty.
        if (primary)
            screens << describe(primary);
        // The primary screen is skipped here so it appears only once, at the front.
        for (const QScreen *screen : QGuiApplication::screens())
            if (screen != primary)
                screens << describe(screen);
        result(tk::MethodResult::success(screens));
    } else if (call.method == QLatin1String(ch::kGetCurrentScreen)) {
        // With no view, or once the view is destroyed and the QPointer reads null, the primary
        // screen is used instead. A null screen gives the no-screen error.
        const QScreen *screen = m_view ? m_view->window()->screen() : QGuiApplication::primaryScreen();
        result(screen ? tk::MethodResult::success(describe(screen)) : noScreen());
    } else {
        result(tk::MethodResult::notImplemented());
    }
}

// The entry through which the engine registers the plugin when it loads this library.
TK_PLUGIN_ENTRY(ScreenInfoPlugin)
