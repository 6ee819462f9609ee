/*
 * Drives the computer's Bluetooth adapter through Qt. A QBluetoothLocalDevice tracks the adapter,
 * a peripheral QLowEnergyController is created on the first advertising start, and a discovery
 * agent is created on the first scan start. Adapter changes flow through updateAdapterState, which
 * ends scanning and advertising when the adapter leaves "on". Controller and agent signals feed
 * setAdvertiserState, endScan and record. A controller or agent whose start fails is thrown away,
 * so the next start makes a new one with fresh connections.
 */
#include "qt_radio.h"

#include <tk/platform/ble_uuid.h>
#include <tk/platform/cbor_fields.h>

#include <QLowEnergyAdvertisingData>
#include <QLowEnergyAdvertisingParameters>

namespace ble {

namespace {

namespace codes = tk::ble_errors;

QBluetoothUuid toQt(const QString &uuid)
{
    return QBluetoothUuid(QUuid::fromString(tk::fullServiceUuid(uuid).value_or(QString())));
}

// Advertising interval in milliseconds: the parameters' interval (0.625 ms units) when given,
// else the one that the settings' mode stands for.
int intervalMs(const tk::BleAdvertiseRequest &request)
{
    // Example: an interval of 160 units gives 160 * 5 / 8 = 100 ms; the integer division
    // truncates, so 161 units also gives 100 ms.
    if (request.parameters && request.parameters->interval)
        return int(*request.parameters->interval * 5 / 8);
    switch (request.settings.advertiseMode) {
    case tk::AdvertiseMode::LowLatency: return 100;
    case tk::AdvertiseMode::Balanced: return 250;
    case tk::AdvertiseMode::LowPower: break;
    }
    return 1000;
}

} // namespace

QtRadio::QtRadio(QObject *parent) : Radio(parent), m_local(new QBluetoothLocalDevice(this))
{
    connect(m_local, &QBluetoothLocalDevice::hostModeStateChanged, this, &QtRadio::updateAdapterState);
    connect(m_local, &QBluetoothLocalDevice::errorOccurred, this, &QtRadio::updateAdapterState);
    // m_adapter starts as Unknown and this call only ever yields Unavailable, Off or On, so the
    // first read always emits adapterStateChanged.
    updateAdapterState();
#if defined(Q_OS_MACOS)
    // CoreBluetooth reports no host-mode changes through Qt: look again now and then.
    m_adapterPoll.startPeriodic(std::chrono::seconds(2), [this] { updateAdapterState(); });
#endif
}

QtRadio::~QtRadio()
{
    // The scan-end timer is stopped first, so its callback no longer runs endScan while the object
    // is being torn down.
    m_scanEnd.stop();
    if (m_agent)
        m_agent->stop();
    if (m_peripheral && m_peripheral->state() == QLowEnergyController::AdvertisingState)
        m_peripheral->stopAdvertising();
}

void QtRadio::updateAdapterState()
{
    tk::BleAdapterState state = tk::BleAdapterState::Unavailable;
    // An invalid local device means no adapter at all. Otherwise only the powered-off host mode
    // counts as off, and every other host mode counts as on.
    if (m_local->isValid())
        state = m_local->hostMode() == QBluetoothLocalDevice::HostPoweredOff ? tk::BleAdapterState::Off
                                                                             : tk::BleAdapterState::On;
    if (state == m_adapter)
        return;
    m_adapter = state;
    emit adapterStateChanged(state);
    // Leaving "on" ends a running scan and takes the advertisement off the air. The advertiser
    // then moves to the idle state the adapter implies; for example, Off gives PoweredOff.
    if (state != tk::BleAdapterState::On) {
        endScan();
        if (m_peripheral && m_peripheral->state() == QLowEnergyController::AdvertisingState)
            m_peripheral->stopAdvertising();
    }
    setAdvertiserState(idleAdvertiserState(state));
}

void QtRadio::setAdvertiserState(tk::BlePeripheralState state)
{
    if (state == m_advertiser)
        return;
    m_advertiser = state;
    emit advertiserStateChanged(state);
}

std::optional<RadioError> QtRadio::startAdvertising(const tk::BleAdvertiseRequest &request)
{
    if (auto notReady = adapterNotReady(m_adapter))
        return notReady;
    if (!m_peripheral) {
        m_peripheral = QLowEnergyController::createPeripheral(m_local->address(), this);
        connect(m_peripheral, &QLowEnergyController::errorOccurred, this, [this] {
            setAdvertiserState(tk::BlePeripheralState::Error);
        });
        connect(m_peripheral, &QLowEnergyController::stateChanged, this, [this](QLowEnergyController::ControllerState s) {
            // Leaving AdvertisingState only demotes an Advertising state, so an Error set by
            // errorOccurred is kept.
            if (s == QLowEnergyController::AdvertisingState)
                setAdvertiserState(tk::BlePeripheralState::Advertising);
            else if (m_advertiser == tk::BlePeripheralState::Advertising)
                setAdvertiserState(idleAdvertiserState(m_adapter));
        });
    }
    // A running advertisement is stopped first so the new data and parameters replace it.
    if (m_peripheral->state() == QLowEnergyController::AdvertisingState)
        m_peripheral->stopAdvertising();

    QLowEnergyAdvertisingData data;
    const tk::AdvertiseData &in = request.data;
    QList<QBluetoothUuid> services;
    for (const QString &uuid : in.allServiceUuids())
        services << toQt(uuid);
    data.setServices(services);
    if (in.manufacturerId)
        data.setManufacturerData(quint16(*in.manufacturerId), in.manufacturerData.value_or(QByteArray()));
    if (in.localName)
        data.setLocalName(*in.localName);
    else if (in.includeDeviceName)
        data.setLocalName(m_local->name());
    data.setIncludePowerLevel(in.includePowerLevel);
    data.setDiscoverability(QLowEnergyAdvertisingData::DiscoverabilityGeneral);

    QLowEnergyAdvertisingParameters parameters;
    // When parameters are present they decide connectability; otherwise the settings do. Scannable
    // comes only from parameters and matters only when not connectable: connectable gives AdvInd,
    // scannable gives AdvScanInd, and neither gives AdvNonConnInd.
    const bool connectable = request.parameters ? request.parameters->connectable : request.settings.connectable;
    const bool scannable = request.parameters && request.parameters->scannable.value_or(false);
    parameters.setMode(connectable ? QLowEnergyAdvertisingParameters::AdvInd
                                   : scannable ? QLowEnergyAdvertisingParameters::AdvScanInd
                                               : QLowEnergyAdvertisingParameters::AdvNonConnInd);
    const int interval = intervalMs(request);
    parameters.setInterval(interval, interval);

    // An adapter that cannot advertise reports it synchronously, from inside the start.
    bool failed = m_peripheral->error() != QLowEnergyController::NoError;
    // The watch catches an errorOccurred emitted synchronously inside startAdvertising. It is
    // disconnected right after, so the lambda, which holds a reference to the local flag, never
    // runs once this call has returned.
    if (!failed) {
        QMetaObject::Connection watch = connect(m_peripheral, &QLowEnergyController::errorOccurred, this,
                                                [&failed] { failed = true; });
        m_peripheral->startAdvertising(parameters, data);
        disconnect(watch);
    }
    if (failed || m_peripheral->error() != QLowEnergyController::NoError) {
        // The reason is read before the controller is scheduled for deletion and the pointer
        // cleared.
        const QString reason = m_peripheral->errorString();
        setAdvertiserState(tk::BlePeripheralState::Error);
        // The controller stays in its error for good; the next start begins with a new one.
        m_peripheral->deleteLater();
        m_peripheral = nullptr;
        return RadioError{tk::latin1(codes::kAdvertiseFailed),
                          reason.isEmpty() ? QStringLiteral("The adapter refused to advertise") : reason, {}};
    }
    if (m_peripheral->state() == QLowEnergyController::AdvertisingState)
        setAdvertiserState(tk::BlePeripheralState::Advertising);
    return std::nullopt;
}

void QtRadio::stopAdvertising()
{
    if (m_peripheral && m_peripheral->state() == QLowEnergyController::AdvertisingState)
        m_peripheral->stopAdvertising();
    // Sets the idle state even when no controller exists, so a stop also clears an Error state
    // back to the adapter's idle state.
    setAdvertiserState(idleAdvertiserState(m_adapter));
}

std::optional<RadioError> QtRadio::startScan(std::chrono::milliseconds timeout)
{
    if (auto notReady = adapterNotReady(m_adapter))
        return notReady;
    // Any running scan is ended first, so listeners see scanningChanged(false) before the new scan
    // reports true.
    endScan();
    if (!m_agent) {
        m_agent = new QBluetoothDeviceDiscoveryAgent(m_local->address(), this);
        // The time-out is ours, on tk::Clock.
        m_agent->setLowEnergyDiscoveryTimeout(0);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this, &QtRadio::record);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, this,
                [this](const QBluetoothDeviceInfo &info, QBluetoothDeviceInfo::Fields) { record(info); });
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, &QtRadio::endScan);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::canceled, this, &QtRadio::endScan);
        connect(m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, &QtRadio::endScan);
    }
    m_results.clear();
    m_agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // An agent that reports an error or did not become active is discarded, and the next startScan
    // builds a new one with its connections.
    if (m_agent->error() != QBluetoothDeviceDiscoveryAgent::NoError || !m_agent->isActive()) {
        const QString reason = m_agent->errorString();
        m_agent->deleteLater();
        m_agent = nullptr;
        return RadioError{tk::latin1(codes::kScanFailed),
                          reason.isEmpty() ? QStringLiteral("The adapter refused to scan") : reason, {}};
    }
    m_scanning = true;
    emit scanningChanged(true);
    // A zero or negative time-out starts no timer. The scan then runs until stopScan, the agent
    // stopping, or the adapter leaving "on".
    if (timeout.count() > 0)
        m_scanEnd.start(timeout, [this] { endScan(); });
    return std::nullopt;
}

void QtRadio::stopScan() { endScan(); }

void QtRadio::endScan()
{
    // Can be called repeatedly: the timer and agent are stopped each time, but
    // scanningChanged(false) is emitted only on the change from scanning.
    m_scanEnd.stop();
    if (m_agent && m_agent->isActive())
        m_agent->stop();
    if (!m_scanning)
        return;
    m_scanning = false;
    emit scanningChanged(false);
}

void QtRadio::record(const QBluetoothDeviceInfo &info)
{
    // Sightings that arrive outside a scan, or from devices without the low-energy configuration,
    // are ignored.
    if (!m_scanning || !(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    tk::BleScanResult result;
    result.deviceId = info.address().isNull() ? info.deviceUuid().toString(QUuid::WithoutBraces)
                                              : info.address().toString();
    result.name = info.name();
    result.rssi = info.rssi();
    for (const QBluetoothUuid &uuid : info.serviceUuids())
        result.serviceUuids << uuid.toString(QUuid::WithoutBraces);
    const QMultiHash<quint16, QByteArray> manufacturer = info.manufacturerData();
    for (auto it = manufacturer.cbegin(); it != manufacturer.cend(); ++it)
        result.manufacturerData.insert(it.key(), it.value());
    result.timeSeen = tk::Clock::current().now();
    // deviceUpdated also reaches here, so each update replaces the device's entry while keeping
    // its position in the list.
    keepLatest(m_results, std::move(result));
    emit scanResultsChanged();
}

} // namespace ble
