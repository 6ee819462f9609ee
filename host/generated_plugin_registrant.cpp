#include "generated_plugin_registrant.h"

#include <ble_advertiser_plugin.h>
#include <ble_central_plugin.h>
#include <package_info_plugin.h>
#include <platform_folders_plugin.h>
#include <screen_info_plugin.h>
#include <secure_storage_plugin.h>
#include <sqlite_plugin.h>
#include <url_launcher_plugin.h>
#include <window_manager_plugin.h>

#include <tk/engine.h>

void registerPlugins(tk::PluginRegistry *registry)
{
    // 3. Bluetooth LE advertiser
    BleAdvertiserPlugin::registerWithRegistrar(registry->registrarForPlugin(QString::fromLatin1(BleAdvertiserPlugin::kKey)));
    // 4. Bluetooth LE central
    BleCentralPlugin::registerWithRegistrar(registry->registrarForPlugin(QString::fromLatin1(BleCentralPlugin::kKey)));
    // 5.–11.
    SecureStoragePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SecureStoragePlugin")));
    PackageInfoPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("PackageInfoPlugin")));
    PlatformFoldersPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("PlatformFoldersPlugin")));
    ScreenInfoPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("ScreenInfoPlugin")));
    SqlitePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("SqlitePlugin")));
    UrlLauncherPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("UrlLauncherPlugin")));
    WindowManagerPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("WindowManagerPlugin")));
}
