#pragma once

#include <tk/message_codec.h>
#include <tk/platform/ble_advertiser.h>
#include <tk/platform/ble_central.h>

#include <QList>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace ble {

// A failure of the radio, with one of the plugins' error codes.
using RadioError = tk::ChannelError;

// The Bluetooth LE radio as the two plugins see it: the adapter, one advertiser and one scanner.
// Everything is synchronous except what the signals report. Scan results carry service UUIDs as
// the backend reads them; the central plugin normalises and filters them.
class TK_PLUGIN_EXPORT Radio : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The radio in force: the one a test installed, otherwise the build's backend (simulated or
    // Qt Bluetooth), created at the first call and shared until its last holder lets go.
    static std::shared_ptr<Radio> shared();
    // Makes `radio` the one that shared() hands out; null goes back to the build's backend.
    static void install(std::shared_ptr<Radio> radio);

    virtual tk::BleAdapterState adapterState() const = 0;

    virtual tk::BlePeripheralState advertiserState() const = 0;
    bool isAdvertising() const { return advertiserState() == tk::BlePeripheralState::Advertising; }
    // Replaces what is advertised. A failure leaves the advertiser idle or in its error state.
    virtual std::optional<RadioError> startAdvertising(const tk::BleAdvertiseRequest &request) = 0;
    virtual void stopAdvertising() = 0;

    virtual bool isScanning() const = 0;
    // Starts a scan, replacing a running one, that ends by itself after `timeout` (0: runs until
    // stopScan()). Its results start empty.
    virtual std::optional<RadioError> startScan(std::chrono::milliseconds timeout) = 0;
    virtual void stopScan() = 0;
    // The latest result of each device seen by the current or last scan, in order of discovery.
    virtual QList<tk::BleScanResult> scanResults() const = 0;

signals:
    void adapterStateChanged(tk::BleAdapterState state);
    void advertiserStateChanged(tk::BlePeripheralState state);
    void scanningChanged(bool scanning);
    void scanResultsChanged();

protected:
    // What the advertiser is while it does not advertise, given the adapter's state.
    static tk::BlePeripheralState idleAdvertiserState(tk::BleAdapterState adapter);
    // The failure of a start that needs the adapter on, when it is not.
    static std::optional<RadioError> adapterNotReady(tk::BleAdapterState adapter);
    // Puts `result` in `results` in place of the device's earlier one, or at the end.
    static void keepLatest(QList<tk::BleScanResult> &results, tk::BleScanResult result);
};

} // namespace ble
