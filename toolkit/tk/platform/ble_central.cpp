/*
 * Implements the app-side client of the Bluetooth LE central plugin and the CBOR form of its scan
 * types. The constructor subscribes to the adapter-state and scan-results event channels and also
 * asks the plugin for both current values. Every value that arrives goes through setAdapterState
 * or setScanState, which add it to the matching ValueStream only when it differs from the latest
 * one. setScanState also completes the waiters queued by scanFinished once a state says no scan
 * runs. The fromCbor functions validate through CborFieldReader, which keeps only the first error.
 */
#include "tk/platform/ble_central.h"

#include "tk/completer.h"

#include "tk/platform/cbor_fields.h"
#include "tk/platform/enum_names.h"
#include "tk/platform/platform_exception.h"

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>

namespace tk {

namespace {

namespace proto = ble_central_protocol;

// Shared by stateName and bleAdapterStateFromName, so the names sent and the names accepted are
// the same.
constexpr EnumNames<BleAdapterState, 7> kAdapterNames{{
    {BleAdapterState::Unknown, "unknown"},
    {BleAdapterState::Unavailable, "unavailable"},
    {BleAdapterState::Unauthorized, "unauthorized"},
    {BleAdapterState::TurningOn, "turningOn"},
    {BleAdapterState::On, "on"},
    {BleAdapterState::TurningOff, "turningOff"},
    {BleAdapterState::Off, "off"},
}};

QString key(const char *name) { return latin1(name); }

} // namespace

QString stateName(BleAdapterState state) { return enumName(kAdapterNames, state); }

std::optional<BleAdapterState> bleAdapterStateFromName(const QString &name)
{
    return enumFromName(kAdapterNames, name);
}

// ---- BleScanOptions

QCborValue BleScanOptions::toCbor() const
{
    QCborMap map;
    map.insert(key("timeout"), qint64(timeout.count()));
    if (!withServices.isEmpty())
        map.insert(key("withServices"), QCborArray::fromStringList(withServices));
    return map;
}

std::optional<BleScanOptions> BleScanOptions::fromCbor(const QCborValue &value, QString *error)
{
    // Absent or null options give the defaults: timeout 0 (scan until stopped) and every device.
    if (value.isUndefined() || value.isNull())
        return BleScanOptions{};
    CborFieldReader r(value, QStringLiteral("scanOptions"));
    BleScanOptions options;
    // The timeout must be 0 … 86,400,000 ms (one day); absent gives 0. An out-of-range value
    // records an error, and result() then returns none even though value_or filled the field.
    options.timeout = std::chrono::milliseconds(r.integer(key("timeout"), 0, 24 * 3600 * 1000).value_or(0));
    // UUIDs are stored in canonical form, e.g. "0000180D-0000-1000-8000-00805F9B34FB" becomes
    // "180d".
    options.withServices =
        r.uuids(key("withServices"), CborFieldReader::UuidForm::Normalized).value_or(QStringList());
    return r.result(std::move(options), error);
}

// ---- BleScanResult

QCborValue BleScanResult::toCbor() const
{
    QCborMap manufacturer;
    for (auto it = manufacturerData.cbegin(); it != manufacturerData.cend(); ++it)
        manufacturer.insert(qint64(it.key()), it.value());
    QCborMap map;
    map.insert(key("deviceId"), deviceId);
    map.insert(key("name"), name);
    map.insert(key("rssi"), rssi);
    map.insert(key("serviceUuids"), QCborArray::fromStringList(serviceUuids));
    map.insert(key("manufacturerData"), manufacturer);
    // An invalid timeSeen is written as an undefined CBOR value, which fromCbor reads as not
    // given, leaving it invalid again.
    map.insert(key("timeSeen"), timeSeen.isValid() ? QCborValue(timeSeen.toMSecsSinceEpoch()) : QCborValue());
    return map;
}

std::optional<BleScanResult> BleScanResult::fromCbor(const QCborValue &value, QString *error)
{
    CborFieldReader r(value, QStringLiteral("scanResult"));
    BleScanResult result;
    result.deviceId = r.string(key("deviceId")).value_or(QString());
    // An absent or empty deviceId is an error; a deviceId of the wrong kind has already been
    // recorded by string().
    if (r.ok() && result.deviceId.isEmpty())
        r.fail(key("deviceId"), QStringLiteral("a device id"));
    result.name = r.string(key("name")).value_or(QString());
    // rssi outside -1000 … 1000 is an error; absent gives 0.
    result.rssi = int(r.integer(key("rssi"), -1000, 1000).value_or(0));
    result.serviceUuids = r.strings(key("serviceUuids")).value_or(QStringList());
    const QCborValue manufacturer = r.value(key("manufacturerData"));
    if (manufacturer.isMap()) {
        // Each key must be an integer 0 … 65535 and each value bytes. The first bad entry records
        // the error and stops the loop, and result() then discards the whole result.
        for (const auto &[id, bytes] : manufacturer.toMap()) {
            if (!id.isInteger() || id.toInteger() < 0 || id.toInteger() > 0xffff || !bytes.isByteArray()) {
                r.fail(key("manufacturerData"), QStringLiteral("a map of manufacturer ids to bytes"));
                break;
            }
            result.manufacturerData.insert(quint16(id.toInteger()), bytes.toByteArray());
        }
    } else if (!manufacturer.isUndefined() && !manufacturer.isNull()) {
        r.fail(key("manufacturerData"), QStringLiteral("a map of manufacturer ids to bytes"));
    }
    // Milliseconds since the epoch; when absent, timeSeen stays an invalid QDateTime.
    if (auto seen = r.integer(key("timeSeen"), 0, std::numeric_limits<qint64>::max()))
        result.timeSeen = QDateTime::fromMSecsSinceEpoch(*seen);
    return r.result(std::move(result), error);
}

// ---- BleScanState

QCborValue BleScanState::toCbor() const
{
    QCborArray list;
    for (const BleScanResult &result : results)
        list.append(result.toCbor());
    QCborMap map;
    map.insert(key("scanning"), scanning);
    map.insert(key("results"), list);
    return map;
}

std::optional<BleScanState> BleScanState::fromCbor(const QCborValue &value, QString *error)
{
    CborFieldReader r(value, QStringLiteral("scanState"));
    BleScanState state;
    state.scanning = r.boolean(key("scanning")).value_or(false);
    const QCborValue list = r.value(key("results"));
    // results is required, since an absent field is not an array either.
    if (r.ok() && !list.isArray())
        r.fail(key("results"), QStringLiteral("a list of scan results"));
    // Items are parsed only after the fields of the state itself have passed.
    if (!r.ok()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    // Each item uses its own reader, so its error carries the "scanResult." prefix. One bad result
    // rejects the whole state.
    for (const QCborValue &item : list.toArray()) {
        auto result = BleScanResult::fromCbor(item, error);
        if (!result)
            return std::nullopt;
        state.results.append(std::move(*result));
    }
    return state;
}

// ---- BleCentral

BleCentral::BleCentral(BinaryMessenger &messenger, QObject *parent)
    : QObject(parent), m_methods(messenger, key(proto::kChannel)), m_adapterStates(this), m_scanning(this),
      m_results(this)
{
    // Event names that are not known are dropped.
    m_adapterSubscription = EventChannel(messenger, key(proto::kAdapterStateChannel))
                                .listen([this](const QCborValue &event) {
                                    if (auto state = bleAdapterStateFromName(event.toString()))
                                        setAdapterState(*state);
                                });
    // Malformed scan states are dropped without an error.
    m_scanSubscription = EventChannel(messenger, key(proto::kScanResultsChannel)).listen([this](const QCborValue &event) {
        if (auto state = BleScanState::fromCbor(event, nullptr))
            setScanState(*state);
    });
    // Another client may hold the streams already; they then do not start over with the current
    // values, so ask for those as well.
    askInitialState();
}

BleCentral::~BleCentral()
{
    // The list is emptied first. Each waiter gets false, posted to the application object so that
    // it runs on a later event-loop turn rather than inside the destructor.
    for (auto &complete : std::exchange(m_scanWaiters, {}))
        QMetaObject::invokeMethod(QCoreApplication::instance(), [complete] { complete(false); }, Qt::QueuedConnection);
}

void BleCentral::askInitialState()
{
    // The replies may arrive after the client is destroyed; the QPointer turns them into no-ops
    // then.
    QPointer<BleCentral> self(this);
    m_methods.invokeMethod(key(proto::kGetAdapterState), {}, [self](const MethodResult &result) {
        // A reply is applied only while no value is known yet, so it cannot overwrite a state that
        // a stream event already delivered.
        if (self && result.isSuccess() && !self->m_adapterStates.latest())
            if (auto state = bleAdapterStateFromName(result.value().toString()))
                self->setAdapterState(*state);
    });
    m_methods.invokeMethod(key(proto::kGetScanState), {}, [self](const MethodResult &result) {
        // The same applies to the scan state, keyed on whether the scanning flag is known.
        if (self && result.isSuccess() && !self->m_scanning.latest())
            if (auto state = BleScanState::fromCbor(result.value(), nullptr))
                self->setScanState(*state);
    });
}

void BleCentral::setAdapterState(BleAdapterState state)
{
    // The first report always differs from the empty latest value. Equal repeats are dropped, so
    // listeners see only changes.
    if (m_adapterStates.latest() != state)
        m_adapterStates.add(state);
}

void BleCentral::setScanState(const BleScanState &state)
{
    // A listener called by add may destroy this client; the checks after each add stop any further
    // use of the members.
    QPointer<BleCentral> self(this);
    // Results are published before the flag, so a listener of the flag that reads lastScanResults
    // sees the new list.
    if (m_results.latest() != state.results) {
        m_results.add(state.results);
        if (!self)
            return;
    }
    if (m_scanning.latest() != state.scanning) {
        m_scanning.add(state.scanning);
        if (!self)
            return;
    }
    // Waiters complete on every state that says no scan runs, even when the flag did not change.
    // The list is swapped out first, so waiters added during the calls are kept for later.
    if (!state.scanning)
        for (auto &complete : std::exchange(m_scanWaiters, {}))
            complete(true);
}

BleAdapterState BleCentral::adapterState() const
{
    // Unknown until the plugin has reported.
    return m_adapterStates.latest().value_or(BleAdapterState::Unknown);
}

StreamSubscription BleCentral::listenAdapterState(std::function<void(BleAdapterState)> callback)
{
    // Passing true gives the new listener the current state first; listenScanResults passes false.
    return m_adapterStates.listen([callback = std::move(callback)](const BleAdapterState &s) { callback(s); }, true);
}

QCoro::Task<BleAdapterState> BleCentral::readAdapterState()
{
    QPointer<BleCentral> self(this);
    // A plugin error is thrown here; the coroutine may resume after the client is gone, hence the
    // guard.
    const QCborValue answer = valueOrThrow(co_await m_methods.invokeMethod(key(proto::kGetAdapterState)));
    const auto state = bleAdapterStateFromName(answer.toString());
    // An unknown state name is thrown with the invalid-arguments code.
    if (!state)
        throw PlatformException(key(ble_errors::kInvalidArguments),
                                QStringLiteral("Unknown adapter state %1").arg(answer.toString()));
    // The answer also updates the cached state and its stream.
    if (self)
        self->setAdapterState(*state);
    co_return *state;
}

QCoro::Task<> BleCentral::startScan(BleScanOptions options)
{
    valueOrThrow(co_await m_methods.invokeMethod(key(proto::kStartScan), options.toCbor()));
}

QCoro::Task<> BleCentral::stopScan() { valueOrThrow(co_await m_methods.invokeMethod(key(proto::kStopScan))); }

// false until the plugin has reported.
bool BleCentral::isScanning() const { return m_scanning.latest().value_or(false); }

StreamSubscription BleCentral::listenIsScanning(std::function<void(bool)> callback)
{
    return m_scanning.listen([callback = std::move(callback)](const bool &s) { callback(s); }, true);
}

QCoro::Task<bool> BleCentral::scanFinished()
{
    // When no scan is known (also before any report), this completes true at once.
    if (!isScanning())
        co_return true;
    Completer<bool> done;
    // The waiter holds a copy of the completer; setScanState completes it with true, or the
    // destructor with false.
    m_scanWaiters.push_back([done](bool finished) mutable { done.complete(finished); });
    co_return co_await done;
}

// Empty until a scan state has arrived.
QList<BleScanResult> BleCentral::lastScanResults() const { return m_results.latest().value_or(QList<BleScanResult>()); }

StreamSubscription BleCentral::listenScanResults(std::function<void(const QList<BleScanResult> &)> callback)
{
    // false: no replay, so a listener gets only later lists.
    return m_results.listen(std::move(callback), false);
}

} // namespace tk
