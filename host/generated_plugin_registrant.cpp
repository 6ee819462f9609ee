#include "generated_plugin_registrant.h"

#include <tk/engine.h>

void registerPlugins(tk::PluginRegistry *registry)
{
    (void)registry;
}
