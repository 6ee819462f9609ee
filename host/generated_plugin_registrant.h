#pragma once

namespace tk {
class PluginRegistry;
}

// Registers the native plugins with `registry`, in their fixed order.
void registerPlugins(tk::PluginRegistry *registry);
