#pragma once

#include <tk/engine.h>
#include <tk/platform/method_plugin.h>

// Serves "quorvin/package_info": the name, identifier, version and build number fixed when the
// program was built.
class TK_PLUGIN_EXPORT PackageInfoPlugin : public tk::platform::MethodPlugin {
    Q_OBJECT
public:
    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

    explicit PackageInfoPlugin(tk::BinaryMessenger &messenger, QObject *parent = nullptr);

private:
    void handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result) override;
};
