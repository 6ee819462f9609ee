#pragma once

#include <tk/engine.h>
#include <tk/method_channel.h>

#include <QObject>

// Serves "quorvin/package_info": the name, identifier, version and build number fixed when the
// program was built.
class PackageInfoPlugin : public QObject {
    Q_OBJECT
public:
    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

    explicit PackageInfoPlugin(tk::BinaryMessenger &messenger, QObject *parent = nullptr);
    ~PackageInfoPlugin() override;

private:
    tk::MethodChannel m_channel;
};
