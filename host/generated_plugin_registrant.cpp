#include "generated_plugin_registrant.h"

#include "plugins/firebase_auth_plugin.h"
#include "plugins/firebase_core_plugin.h"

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

namespace {

struct PluginEntry {
    const char *key; // the plugin class's name
    void (*registerWithRegistrar)(tk::PluginRegistrar *registrar);
};

// The fixed order of registration.
constexpr PluginEntry kPlugins[] = {
    {"FirebaseAuthPlugin", &FirebaseAuthPlugin::registerWithRegistrar},
    {"FirebaseCorePlugin", &FirebaseCorePlugin::registerWithRegistrar},
    {"BleAdvertiserPlugin", &BleAdvertiserPlugin::registerWithRegistrar},
    {"BleCentralPlugin", &BleCentralPlugin::registerWithRegistrar},
    {"SecureStoragePlugin", &SecureStoragePlugin::registerWithRegistrar},
    {"PackageInfoPlugin", &PackageInfoPlugin::registerWithRegistrar},
    {"PlatformFoldersPlugin", &PlatformFoldersPlugin::registerWithRegistrar},
    {"ScreenInfoPlugin", &ScreenInfoPlugin::registerWithRegistrar},
    {"SqlitePlugin", &SqlitePlugin::registerWithRegistrar},
    {"UrlLauncherPlugin", &UrlLauncherPlugin::registerWithRegistrar},
    {"WindowManagerPlugin", &WindowManagerPlugin::registerWithRegistrar},
};

} // namespace

void registerPlugins(tk::PluginRegistry *registry)
{
    for (const PluginEntry &plugin : kPlugins) {
        tk::PluginRegistrar *registrar = registry->registrarForPlugin(QString::fromLatin1(plugin.key));
        if (!registrar) {
            qWarning("plugin %s is registered already", plugin.key);
            continue;
        }
        plugin.registerWithRegistrar(registrar);
    }
}
