#pragma once

#include <ble_radio.h>

#include <tk/engine.h>
#include <tk/event_channel.h>
#include <tk/method_channel.h>
#include <tk/platform/ble_central.h>

#include <memory>

// Serves the Bluetooth LE central's channel and its adapter-state and scan-results streams over
// the radio. Results reach the application with their service UUIDs normalised and, when the scan
// asked for services, only for devices that advertise one of them.
class TK_PLUGIN_EXPORT BleCentralPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kKey = "BleCentralPlugin";

    BleCentralPlugin(tk::BinaryMessenger &messenger, std::shared_ptr<ble::Radio> radio, QObject *parent = nullptr);
    ~BleCentralPlugin() override;

    // Serves the channels on the registrar's messenger with the shared radio, for the engine's life.
    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

private:
    void handle(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result);
    tk::BleScanState scanState() const;
    void sendScanState();

    std::shared_ptr<ble::Radio> m_radio;
    tk::MethodChannel m_methods;
    tk::EventChannel m_adapterStates;
    tk::EventChannel m_scanResults;
    tk::EventSink m_adapterSink;
    tk::EventSink m_scanSink;
    QStringList m_serviceFilter; // normalised; empty: every device
};
