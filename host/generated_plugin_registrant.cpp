#include "generated_plugin_registrant.h"

#include "plugins/firebase_auth_plugin.h"
#include "plugins/firebase_core_plugin.h"

#include <tk/engine.h>

void registerPlugins(tk::PluginRegistry *registry)
{
    FirebaseAuthPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseAuthPlugin")));
    FirebaseCorePlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseCorePlugin")));
}
