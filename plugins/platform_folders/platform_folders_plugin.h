#pragma once

#include <tk/engine.h>
#include <tk/platform/method_plugin.h>

// Serves "quorvin/platform_folders" from QStandardPaths, creating each folder when it is asked for.
class TK_PLUGIN_EXPORT PlatformFoldersPlugin : public tk::platform::MethodPlugin {
    Q_OBJECT
public:
    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

    // Tests: every folder is answered inside `root` (Documents, Application Support, Caches, tmp)
    // instead of the user's own folders. An empty root restores the platform's folders.
    static void setRootForTesting(const QString &root);

    explicit PlatformFoldersPlugin(tk::BinaryMessenger &messenger, QObject *parent = nullptr);

private:
    void handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result) override;
};
