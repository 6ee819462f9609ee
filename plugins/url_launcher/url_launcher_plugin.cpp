/*
 * Opens web addresses from the method channel in the desktop's browser, after checking them with
 * isAllowed(). handleCall reads the url argument and passes it to launch(), which parses it
 * strictly, refuses and logs anything not allowed, then opens it through the test opener when one
 * is set and through QDesktopServices otherwise. A refused address and a failed open answer with
 * different error codes.
 */
#include "url_launcher_plugin.h"

#include <tk/platform/plugin_arguments.h>
#include <tk/platform/url_launcher.h>

#include <QDesktopServices>
#include <QLoggingCategory>

namespace ch = tk::url_launcher_channel;

namespace {

Q_LOGGING_CATEGORY(lcUrlLauncher, "quorvin.url_launcher")

UrlLauncherPlugin::Opener &testOpener()
{
    // One opener shared by every plugin instance; it starts empty, so the desktop's opener is used
    // until a test sets one.
    static UrlLauncherPlugin::Opener opener;
    return opener;
}

// The refused text as it goes into the log: percent-encoded (no line breaks or control characters
// reach the log) and cut short.
QString forLog(const QString &text)
{
    // Characters outside the listed set, spaces and control characters among them, are
    // percent-encoded; the limit counts encoded characters, so a 200-character result becomes its
    // first 120 plus an ellipsis.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text, ":/?#[]@!$&'()*+,;=%"));
    if (encoded.size() > 120)
        encoded = encoded.left(120) + QStringLiteral("…");
    return encoded;
}

tk::MethodResult launch(const QString &text)
{
    // StrictMode leaves malformed text invalid instead of repairing it, so isAllowed() refuses it.
    const QUrl url(text, QUrl::StrictMode);
    if (!UrlLauncherPlugin::isAllowed(url)) {
        qCWarning(lcUrlLauncher).noquote() << "Refused to open" << forLog(text) << "(only http and https pages are opened)";
        return tk::MethodResult::error(QString::fromLatin1(ch::kErrorRefused),
                                       QStringLiteral("Only http and https web pages can be opened"));
    }
    // The test opener is looked up on each call, so setting or clearing it takes effect at once.
    const bool opened = testOpener() ? testOpener()(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        qCWarning(lcUrlLauncher).noquote() << "The browser did not open" << url.toDisplayString();
        return tk::MethodResult::error(QString::fromLatin1(ch::kErrorLaunchFailed),
                                       QStringLiteral("The web page could not be opened"));
    }
    return tk::MethodResult::success();
}

} // namespace

void UrlLauncherPlugin::registerWithRegistrar(tk::PluginRegistrar *registrar)
{
    if (!registrar)
        return;
    registrar->keep(new UrlLauncherPlugin(registrar->messenger()));
}

void UrlLauncherPlugin::setOpenerForTesting(Opener opener) { testOpener() = std::move(opener); }

bool UrlLauncherPlugin::isAllowed(const QUrl &url)
{
    // QUrl keeps schemes in lower case, so "HTTPS:" counts as well.
    return url.isValid() && !url.isRelative() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

UrlLauncherPlugin::UrlLauncherPlugin(tk::BinaryMessenger &messenger, QObject *parent)
    : MethodPlugin(messenger, ch::kName, parent)
{
}

void UrlLauncherPlugin::handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result)
{
    if (call.method != QLatin1String(ch::kLaunch)) {
        result(tk::MethodResult::notImplemented());
        return;
    }
    tk::platform::ArgumentReader args(call.arguments);
    const QString url = args.string(ch::kUrl, true);
    // An argument error is answered without attempting to open anything.
    result(args.ok() ? launch(url) : args.error());
}

// The entry through which the engine registers the plugin when it loads this library.
TK_PLUGIN_ENTRY(UrlLauncherPlugin)
