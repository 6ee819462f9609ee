#pragma once

#include <tk/engine.h>
#include <tk/platform/method_plugin.h>

// Serves "quorvin/secure_storage" from the platform key store through QtKeychain. Entries live
// under the application's bundle identifier as the key store's service name. There is no clear-text
// fallback: when no key store can be used, the calls fail with "key-store-unavailable".
class TK_PLUGIN_EXPORT SecureStoragePlugin : public tk::platform::MethodPlugin {
    Q_OBJECT
public:
    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

    explicit SecureStoragePlugin(tk::BinaryMessenger &messenger, QObject *parent = nullptr);

private:
    void handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result) override;
};
