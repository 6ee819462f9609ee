#pragma once

#include "ble_radio.h"

#include <tk/clock.h>

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>
#include <QLowEnergyController>
#include <QPointer>

namespace ble {

// The computer's own radio through Qt Bluetooth. Without an adapter it reports "unavailable" at
// once and every start fails at once with a coded error. Error signals are connected before
// anything is started, since Qt may emit them from inside the start. Scan time-outs run on
// tk::Clock.
class TK_PLUGIN_EXPORT QtRadio : public Radio {
    Q_OBJECT
public:
    explicit QtRadio(QObject *parent = nullptr);
    ~QtRadio() override;

    tk::BleAdapterState adapterState() const override { return m_adapter; }
    tk::BlePeripheralState advertiserState() const override { return m_advertiser; }
    std::optional<RadioError> startAdvertising(const tk::BleAdvertiseRequest &request) override;
    void stopAdvertising() override;
    bool isScanning() const override { return m_scanning; }
    std::optional<RadioError> startScan(std::chrono::milliseconds timeout) override;
    void stopScan() override;
    QList<tk::BleScanResult> scanResults() const override { return m_results; }

private:
    void updateAdapterState();
    void setAdvertiserState(tk::BlePeripheralState state);
    void endScan();
    void record(const QBluetoothDeviceInfo &info);

    QBluetoothLocalDevice *m_local;
    QPointer<QLowEnergyController> m_peripheral;
    QPointer<QBluetoothDeviceDiscoveryAgent> m_agent;
    tk::BleAdapterState m_adapter = tk::BleAdapterState::Unknown;
    tk::BlePeripheralState m_advertiser = tk::BlePeripheralState::Unknown;
    bool m_scanning = false;
    QList<tk::BleScanResult> m_results;
    tk::Timer m_scanEnd;
    tk::Timer m_adapterPoll;
};

} // namespace ble
