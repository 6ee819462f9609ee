/*
 * Answers the package-info channel with values fixed at build time: the display name, the bundle
 * identifier, the version and the build number, returned together as one CBOR map.
 */
#include "package_info_plugin.h"

#include <build_settings.h>
#include <tk/platform/package_info.h>

#include <QCborMap>

namespace ch = tk::package_info_channel;

void PackageInfoPlugin::registerWithRegistrar(tk::PluginRegistrar *registrar)
{
    // A null registrar registers nothing.
    if (!registrar)
        return;
    registrar->keep(new PackageInfoPlugin(registrar->messenger()));
}

PackageInfoPlugin::PackageInfoPlugin(tk::BinaryMessenger &messenger, QObject *parent)
    : MethodPlugin(messenger, ch::kName, parent)
{
}

void PackageInfoPlugin::handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result)
{
    // Only the get-all method is served; any other method name is answered as not implemented.
    if (call.method != QLatin1String(ch::kGetAll)) {
        result(tk::MethodResult::notImplemented());
        return;
    }
    result(tk::MethodResult::success(QCborMap{
        {QLatin1String(ch::kAppName), QStringLiteral(QRV_APP_DISPLAY_NAME)},
        {QLatin1String(ch::kPackageName), QString::fromLatin1(build_settings::kFirebaseBundleId)},
        {QLatin1String(ch::kVersion), QString::fromLatin1(build_settings::kVersion)},
        {QLatin1String(ch::kBuildNumber), QStringLiteral(QRV_BUILD_NUMBER)},
    }));
}

// The entry through which the engine registers the plugin when it loads this library.
TK_PLUGIN_ENTRY(PackageInfoPlugin)
