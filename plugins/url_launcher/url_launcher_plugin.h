#pragma once

#include <tk/engine.h>
#include <tk/platform/method_plugin.h>

#include <QUrl>

#include <functional>

// Serves "quorvin/url_launcher": opens http and https pages with the desktop's browser
// (QDesktopServices::openUrl) and refuses, and logs, every other address.
class TK_PLUGIN_EXPORT UrlLauncherPlugin : public tk::platform::MethodPlugin {
    Q_OBJECT
public:
    using Opener = std::function<bool(const QUrl &url)>;

    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

    // Tests: replaces what opens an accepted address, so that no browser starts. An empty opener
    // restores the desktop's.
    static void setOpenerForTesting(Opener opener);

    // Whether `url` may be opened: an absolute http or https address with a host.
    static bool isAllowed(const QUrl &url);

    explicit UrlLauncherPlugin(tk::BinaryMessenger &messenger, QObject *parent = nullptr);

private:
    void handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result) override;
};
