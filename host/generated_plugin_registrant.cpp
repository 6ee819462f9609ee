#include "generated_plugin_registrant.h"

#include "plugins/firebase_auth_plugin.h"
#include "plugins/firebase_core_plugin.h"

#include <tk/engine.h>
#include <tk/platform/ble_advertiser.h>
#include <tk/platform/ble_central.h>
#include <tk/platform/package_info.h>
#include <tk/platform/platform_folders.h>
#include <tk/platform/screen_info.h>
#include <tk/platform/secure_storage.h>
#include <tk/platform/sqlite.h>
#include <tk/platform/url_launcher.h>
#include <tk/platform/window_manager.h>

#include <vector>

namespace {

struct PluginEntry {
    const char *key; // the plugin class's name
    // A plugin built into the program registers at once.
    void (*registerWithRegistrar)(tk::PluginRegistrar *registrar) = nullptr;
    // The others live in libraries of their own, loaded when the application first uses one of
    // their channels: start-up maps none that the first frame does not need (Qt Bluetooth only
    // comes with the Bluetooth plugins, when the proximity network starts).
    const char *library = nullptr;
    std::vector<const char *> channels = {};
};

// The fixed order of registration.
const std::vector<PluginEntry> &plugins()
{
    namespace advertiser = tk::ble_advertiser_protocol;
    namespace central = tk::ble_central_protocol;
    static const std::vector<PluginEntry> entries{
        {"FirebaseAuthPlugin", &FirebaseAuthPlugin::registerWithRegistrar},
        {"FirebaseCorePlugin", &FirebaseCorePlugin::registerWithRegistrar},
        {"BleAdvertiserPlugin", nullptr, "ble_advertiser_plugin", {advertiser::kChannel, advertiser::kStateChannel}},
        {"BleCentralPlugin", nullptr, "ble_central_plugin",
         {central::kChannel, central::kAdapterStateChannel, central::kScanResultsChannel}},
        {"SecureStoragePlugin", nullptr, "SecureStoragePlugin", {tk::secure_storage_channel::kName}},
        {"PackageInfoPlugin", nullptr, "PackageInfoPlugin", {tk::package_info_channel::kName}},
        {"PlatformFoldersPlugin", nullptr, "PlatformFoldersPlugin", {tk::platform_folders_channel::kName}},
        {"ScreenInfoPlugin", nullptr, "ScreenInfoPlugin", {tk::screen_info_channel::kName}},
        {"SqlitePlugin", nullptr, "SqlitePlugin", {tk::sqlite_channel::kName}},
        {"UrlLauncherPlugin", nullptr, "UrlLauncherPlugin", {tk::url_launcher_channel::kName}},
        {"WindowManagerPlugin", nullptr, "WindowManagerPlugin", {tk::window_manager_channel::kName}},
    };
    return entries;
}

} // namespace

void registerPlugins(tk::PluginRegistry *registry)
{
    for (const PluginEntry &plugin : plugins()) {
        tk::PluginRegistrar *registrar = registry->registrarForPlugin(QString::fromLatin1(plugin.key));
        if (!registrar) {
            qWarning("plugin %s is registered already", plugin.key);
            continue;
        }
        if (plugin.registerWithRegistrar) {
            plugin.registerWithRegistrar(registrar);
            continue;
        }
        QStringList channels;
        for (const char *channel : plugin.channels)
            channels << QString::fromLatin1(channel);
        registrar->engine().deferPlugin(registrar, QString::fromLatin1(plugin.library), channels);
    }
}
