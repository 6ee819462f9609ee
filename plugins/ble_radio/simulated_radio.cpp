/*
 * Scripted in-memory radio: test code sets the adapter state, the failures and the nearby devices,
 * and the Radio calls act on that script. A scan arms one tk::Timer for each placed device that
 * has a delay, plus an optional end timer. Each sighting calls see, which reports the device's
 * current entry in m_devices. endScan drops every pending sighting timer, so nothing is reported
 * once a scan ends.
 */
#include "simulated_radio.h"

#include <algorithm>

namespace ble {

SimulatedRadio::SimulatedRadio(QObject *parent) : Radio(parent) {}

SimulatedRadio::~SimulatedRadio() = default;

void SimulatedRadio::setAdapterState(tk::BleAdapterState state)
{
    if (state == m_adapter)
        return;
    m_adapter = state;
    emit adapterStateChanged(state);
    // Only a running scan is ended here. The advertiser is then reset to the idle state the new
    // adapter state implies; for example, Off gives PoweredOff.
    if (state != tk::BleAdapterState::On)
        endScan();
    setAdvertiserState(idleAdvertiserState(state));
}

void SimulatedRadio::setAdvertiserFailure(std::optional<RadioError> failure) { m_advertiserFailure = std::move(failure); }

void SimulatedRadio::setScanFailure(std::optional<RadioError> failure) { m_scanFailure = std::move(failure); }

void SimulatedRadio::setScansEndOnTimeout(bool end) { m_scansEndOnTimeout = end; }

void SimulatedRadio::placeDevice(const Device &device)
{
    // Removing first makes a placed device replace one with the same id, and the new one goes to
    // the end of the list.
    removeDevice(device.id);
    m_devices.append(device);
    if (m_scanning)
        watchFor(device);
}

void SimulatedRadio::removeDevice(const QString &id)
{
    m_devices.removeIf([&](const Device &d) { return d.id == id; });
}

std::optional<tk::BleAdvertiseRequest> SimulatedRadio::currentAdvertisement() const
{
    if (!isAdvertising() || m_advertisements.isEmpty())
        return std::nullopt;
    return m_advertisements.last();
}

std::optional<RadioError> SimulatedRadio::startAdvertising(const tk::BleAdvertiseRequest &request)
{
    if (auto notReady = adapterNotReady(m_adapter))
        return notReady;
    if (m_advertiserFailure) {
        setAdvertiserState(tk::BlePeripheralState::Error);
        return m_advertiserFailure;
    }
    m_advertisements.append(request);
    setAdvertiserState(tk::BlePeripheralState::Advertising);
    return std::nullopt;
}

void SimulatedRadio::stopAdvertising() { setAdvertiserState(idleAdvertiserState(m_adapter)); }

std::optional<RadioError> SimulatedRadio::startScan(std::chrono::milliseconds timeout)
{
    if (auto notReady = adapterNotReady(m_adapter))
        return notReady;
    // A scripted failure returns before endScan, so a scan that is already running keeps running.
    if (m_scanFailure)
        return m_scanFailure;
    endScan();
    m_scans.append(timeout);
    m_scanning = true;
    m_results.clear();
    emit scanningChanged(true);
    // m_scanning is checked again because a slot connected to scanningChanged may already have
    // stopped the scan.
    if (m_scanning && timeout.count() > 0 && m_scansEndOnTimeout)
        m_scanEnd.start(timeout, [this] { endScan(); });
    // Iterates a copy because see emits scanResultsChanged, and its slots may place or remove
    // devices.
    for (const Device &device : QList<Device>(m_devices))
        if (m_scanning)
            watchFor(device);
    return std::nullopt;
}

void SimulatedRadio::stopScan() { endScan(); }

void SimulatedRadio::setAdvertiserState(tk::BlePeripheralState state)
{
    if (state == m_advertiser)
        return;
    m_advertiser = state;
    emit advertiserStateChanged(state);
}

void SimulatedRadio::endScan()
{
    m_scanEnd.stop();
    m_sightings.clear();
    if (!m_scanning)
        return;
    m_scanning = false;
    emit scanningChanged(false);
}

void SimulatedRadio::watchFor(const Device &device)
{
    if (device.seenAfter.count() <= 0) {
        see(device.id);
        return;
    }
    auto timer = std::make_unique<tk::Timer>();
    // Captures the id rather than the device, so each firing looks the device up again. A removed
    // device is then not reported, and a replaced one reports its new data.
    timer->start(device.seenAfter, [this, id = device.id] { see(id); });
    m_sightings.push_back(std::move(timer));
}

void SimulatedRadio::see(const QString &id)
{
    const auto device = std::find_if(m_devices.cbegin(), m_devices.cend(), [&](const Device &d) { return d.id == id; });
    if (!m_scanning || device == m_devices.cend())
        return;
    tk::BleScanResult result{device->id, device->name, device->rssi, device->serviceUuids, device->manufacturerData,
                             tk::Clock::current().now()};
    keepLatest(m_results, std::move(result));
    emit scanResultsChanged();
}

} // namespace ble
