#pragma once

#include <tk/engine.h>
#include <tk/platform/method_plugin.h>

#include <map>

// Serves "quorvin/sqlite" with QtSql's SQLite driver. Each open database is a connection of its
// own; statements are prepared and their values bound, one statement per call.
class TK_PLUGIN_EXPORT SqlitePlugin : public tk::platform::MethodPlugin {
    Q_OBJECT
public:
    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

    explicit SqlitePlugin(tk::BinaryMessenger &messenger, QObject *parent = nullptr);
    // Closes every database still open.
    ~SqlitePlugin() override;

private:
    void handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result) override;
    tk::MethodResult handle(const tk::MethodCall &call);
    tk::MethodResult open(const tk::MethodCall &call);
    tk::MethodResult run(const tk::MethodCall &call, bool returnsRows);
    tk::MethodResult batch(const tk::MethodCall &call);
    tk::MethodResult close(const tk::MethodCall &call);
    // The connection name of the database named in the call, or an error.
    bool connectionFor(const tk::MethodCall &call, QString *connection, tk::MethodResult *error) const;

    std::map<qint64, QString> m_connections; // handle → QSqlDatabase connection name
    qint64 m_nextHandle = 1;
};
