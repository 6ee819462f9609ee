#pragma once

#include <ble_radio.h>

#include <tk/clock.h>
#include <tk/engine.h>
#include <tk/event_channel.h>
#include <tk/method_channel.h>

#include <memory>

// Serves the Bluetooth LE advertiser's channel and state stream over the radio. An advertisement
// with a time limit (the settings' time-out, or the set parameters' duration) is taken off the air
// when it runs out.
class TK_PLUGIN_EXPORT BleAdvertiserPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kKey = "BleAdvertiserPlugin";

    BleAdvertiserPlugin(tk::BinaryMessenger &messenger, std::shared_ptr<ble::Radio> radio, QObject *parent = nullptr);
    ~BleAdvertiserPlugin() override;

    // Serves the channels on the registrar's messenger with the shared radio, for the engine's life.
    static void registerWithRegistrar(tk::PluginRegistrar *registrar);

private:
    void handle(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result);

    std::shared_ptr<ble::Radio> m_radio;
    tk::MethodChannel m_methods;
    tk::EventChannel m_states;
    tk::EventSink m_stateSink;
    tk::Timer m_limit;
};
