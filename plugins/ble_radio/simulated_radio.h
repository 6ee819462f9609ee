#pragma once

#include "ble_radio.h"

#include <tk/clock.h>

#include <QMap>

#include <memory>
#include <vector>

namespace ble {

// A radio of our own for development builds and tests. Its adapter is switched by hand, its
// advertiser starts or fails as scripted, and its scans find the devices placed near it. Every
// advertisement that went on the air is recorded. Its timers (devices seen during a scan, the
// end of a scan) run on tk::Clock, so tests drive them with a manual clock.
class TK_PLUGIN_EXPORT SimulatedRadio : public Radio {
    Q_OBJECT
public:
    struct Device {
        QString id;
        QString name;
        int rssi = -60;
        QStringList serviceUuids;
        QMap<quint16, QByteArray> manufacturerData;
        // How long after the start of a scan (or after being placed, during one) it is seen.
        std::chrono::milliseconds seenAfter{0};
    };

    // The adapter starts on, the advertiser works and scans end after their time-out.
    explicit SimulatedRadio(QObject *parent = nullptr);
    ~SimulatedRadio() override;

    // Script -------------------------------------------------------------------------------------
    // Switching away from "on" stops the advertiser and ends a running scan.
    void setAdapterState(tk::BleAdapterState state);
    // While set, every start of the advertiser fails with `failure` and leaves it in its error
    // state; none: starts succeed.
    void setAdvertiserFailure(std::optional<RadioError> failure);
    // While set, every start of a scan fails with `failure`.
    void setScanFailure(std::optional<RadioError> failure);
    // False: scans ignore their time-out and run until stopped.
    void setScansEndOnTimeout(bool end);
    // Places a device nearby (replacing one with the same id); a running scan sees it after its
    // delay.
    void placeDevice(const Device &device);
    void removeDevice(const QString &id);

    // Record ------------------------------------------------------------------------------------
    // Every advertisement that went on the air, in order.
    const QList<tk::BleAdvertiseRequest> &advertisements() const { return m_advertisements; }
    // What is on the air now.
    std::optional<tk::BleAdvertiseRequest> currentAdvertisement() const;
    // The time-outs of every scan started, in order.
    const QList<std::chrono::milliseconds> &scans() const { return m_scans; }

    // Radio --------------------------------------------------------------------------------------
    tk::BleAdapterState adapterState() const override { return m_adapter; }
    tk::BlePeripheralState advertiserState() const override { return m_advertiser; }
    std::optional<RadioError> startAdvertising(const tk::BleAdvertiseRequest &request) override;
    void stopAdvertising() override;
    bool isScanning() const override { return m_scanning; }
    std::optional<RadioError> startScan(std::chrono::milliseconds timeout) override;
    void stopScan() override;
    QList<tk::BleScanResult> scanResults() const override { return m_results; }

private:
    void setAdvertiserState(tk::BlePeripheralState state);
    void endScan();
    void watchFor(const Device &device);
    void see(const QString &id);

    tk::BleAdapterState m_adapter = tk::BleAdapterState::On;
    tk::BlePeripheralState m_advertiser = tk::BlePeripheralState::Idle;
    std::optional<RadioError> m_advertiserFailure;
    std::optional<RadioError> m_scanFailure;
    bool m_scansEndOnTimeout = true;
    QList<tk::BleAdvertiseRequest> m_advertisements;
    QList<std::chrono::milliseconds> m_scans;
    QList<Device> m_devices;

    bool m_scanning = false;
    QList<tk::BleScanResult> m_results;
    tk::Timer m_scanEnd;
    std::vector<std::unique_ptr<tk::Timer>> m_sightings;
};

} // namespace ble
