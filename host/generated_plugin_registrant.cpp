#include "generated_plugin_registrant.h"

#include <ble_advertiser_plugin.h>
#include <ble_central_plugin.h>

#include <tk/engine.h>

void registerPlugins(tk::PluginRegistry *registry)
{
    // 3. Bluetooth LE advertiser
    BleAdvertiserPlugin::registerWithRegistrar(registry->registrarForPlugin(QString::fromLatin1(BleAdvertiserPlugin::kKey)));
    // 4. Bluetooth LE central
    BleCentralPlugin::registerWithRegistrar(registry->registrarForPlugin(QString::fromLatin1(BleCentralPlugin::kKey)));
}
