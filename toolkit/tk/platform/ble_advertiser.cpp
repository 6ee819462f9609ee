/*
 * Converts BLE advertising requests to and from CBOR maps, and drives a plugin's advertiser over a
 * method channel and a state event channel. Each fromCbor reads its fields through a
 * CborFieldReader, records rule violations with fail(), and hands the built value to r.result,
 * which decides between the value and an error. BleAdvertiser keeps the peripheral state in
 * m_states, fed both by the event stream and by one getState query, and lets listeners subscribe
 * to it. Its coroutine operations send one method call each and check the answer with
 * valueOrThrow.
 */
#include "tk/platform/ble_advertiser.h"

#include "tk/platform/cbor_fields.h"
#include "tk/platform/enum_names.h"
#include "tk/platform/platform_exception.h"

#include <QCborArray>
#include <QCborMap>

namespace tk {

namespace {

namespace proto = ble_advertiser_protocol;

// The names sent on the state channel and returned by getState are parsed through this table; a
// name it lacks gives std::nullopt, which both callers here ignore.
constexpr EnumNames<BlePeripheralState, 7> kStateNames{{
    {BlePeripheralState::Unknown, "unknown"},
    {BlePeripheralState::Unsupported, "unsupported"},
    {BlePeripheralState::Unauthorized, "unauthorized"},
    {BlePeripheralState::PoweredOff, "poweredOff"},
    {BlePeripheralState::Idle, "idle"},
    {BlePeripheralState::Advertising, "advertising"},
    {BlePeripheralState::Error, "error"},
}};

constexpr EnumNames<AdvertiseMode, 3> kModeNames{{
    {AdvertiseMode::LowPower, "lowPower"},
    {AdvertiseMode::Balanced, "balanced"},
    {AdvertiseMode::LowLatency, "lowLatency"},
}};

constexpr EnumNames<AdvertiseTxPower, 4> kTxPowerNames{{
    {AdvertiseTxPower::UltraLow, "ultraLow"},
    {AdvertiseTxPower::Low, "low"},
    {AdvertiseTxPower::Medium, "medium"},
    {AdvertiseTxPower::High, "high"},
}};

QString key(const char *name) { return latin1(name); }

// An absent field gives std::nullopt without an error, so the caller's value_or keeps its default.
// A present but unknown name also returns std::nullopt, but after fail(), so r.result then reports
// it.
template <typename E, std::size_t N>
std::optional<E> enumField(CborFieldReader &reader, const char *name, const EnumNames<E, N> &names)
{
    auto text = reader.string(key(name));
    if (!text)
        return std::nullopt;
    auto value = enumFromName(names, *text);
    if (!value)
        reader.fail(key(name), QStringLiteral("one of the known names"));
    return value;
}

std::optional<BlePhy> phyFrom(std::optional<qint64> value)
{
    // The integer is cast straight to BlePhy; an absent value stays absent.
    return value ? std::optional<BlePhy>(BlePhy(*value)) : std::nullopt;
}

std::optional<qint64> phyTo(std::optional<BlePhy> phy)
{
    return phy ? std::optional<qint64>(qint64(*phy)) : std::nullopt;
}

} // namespace

QString stateName(BlePeripheralState state) { return enumName(kStateNames, state); }

std::optional<BlePeripheralState> blePeripheralStateFromName(const QString &name)
{
    return enumFromName(kStateNames, name);
}

// ---- AdvertiseData

QStringList AdvertiseData::allServiceUuids() const
{
    // The single serviceUuid comes first, then the list, and duplicates are kept: serviceUuid A
    // with the list [B, A] gives [A, B, A].
    QStringList all;
    if (serviceUuid)
        all << *serviceUuid;
    all << serviceUuids;
    return all;
}

QCborValue AdvertiseData::toCbor() const
{
    QCborMap map;
    putOptional(map, key("serviceUuid"), serviceUuid);
    // An empty list is left out; fromCbor reads the absent key back as an empty list, so a round
    // trip keeps it.
    if (!serviceUuids.isEmpty())
        map.insert(key("serviceUuids"), QCborArray::fromStringList(serviceUuids));
    putOptional(map, key("manufacturerId"), manufacturerId);
    putOptional(map, key("manufacturerData"), manufacturerData);
    // The two booleans are always written, even when false.
    map.insert(key("includeDeviceName"), includeDeviceName);
    putOptional(map, key("localName"), localName);
    map.insert(key("includePowerLevel"), includePowerLevel);
    putOptional(map, key("serviceDataUuid"), serviceDataUuid);
    putOptional(map, key("serviceData"), serviceData);
    putOptional(map, key("serviceSolicitationUuid"), serviceSolicitationUuid);
    return map;
}

std::optional<AdvertiseData> AdvertiseData::fromCbor(const QCborValue &value, QString *error)
{
    CborFieldReader r(value, QStringLiteral("advertiseData"));
    AdvertiseData d;
    d.serviceUuid = r.uuid(key("serviceUuid"));
    d.serviceUuids = r.uuids(key("serviceUuids")).value_or(QStringList());
    // Manufacturer ids must fit in 16 bits, 0 to 0xffff.
    d.manufacturerId = r.integer(key("manufacturerId"), 0, 0xffff);
    d.manufacturerData = r.bytes(key("manufacturerData"));
    // Manufacturer data requires an id, but an id without data is accepted.
    if (d.manufacturerData && !d.manufacturerId)
        r.fail(key("manufacturerId"), QStringLiteral("an id along with the manufacturer data"));
    d.includeDeviceName = r.boolean(key("includeDeviceName")).value_or(false);
    d.localName = r.string(key("localName"));
    d.includePowerLevel = r.boolean(key("includePowerLevel")).value_or(false);
    d.serviceDataUuid = r.uuid(key("serviceDataUuid"));
    d.serviceData = r.bytes(key("serviceData"));
    // Service data likewise requires its UUID; a UUID alone is allowed.
    if (d.serviceData && !d.serviceDataUuid)
        r.fail(key("serviceDataUuid"), QStringLiteral("a UUID along with the service data"));
    d.serviceSolicitationUuid = r.uuid(key("serviceSolicitationUuid"));
    return r.result(std::move(d), error);
}

// ---- AdvertiseSettings

QCborValue AdvertiseSettings::toCbor() const
{
    QCborMap map;
    map.insert(key("advertiseSet"), advertiseSet);
    // Enums travel as their names, and fromCbor reads them back through the same tables.
    map.insert(key("advertiseMode"), enumName(kModeNames, advertiseMode));
    map.insert(key("connectable"), connectable);
    // The field timeoutMs is written under the key "timeout", which fromCbor reads within 0 to
    // 180000.
    map.insert(key("timeout"), timeoutMs);
    map.insert(key("txPowerLevel"), enumName(kTxPowerNames, txPowerLevel));
    return map;
}

std::optional<AdvertiseSettings> AdvertiseSettings::fromCbor(const QCborValue &value, QString *error)
{
    CborFieldReader r(value, QStringLiteral("advertiseSettings"));
    AdvertiseSettings s;
    // s starts from the declared defaults, and each absent field keeps its default.
    s.advertiseSet = r.boolean(key("advertiseSet")).value_or(s.advertiseSet);
    s.advertiseMode = enumField(r, "advertiseMode", kModeNames).value_or(s.advertiseMode);
    s.connectable = r.boolean(key("connectable")).value_or(s.connectable);
    // The range check keeps the value within 0 to 180000, so it fits in an int.
    s.timeoutMs = int(r.integer(key("timeout"), 0, 180000).value_or(s.timeoutMs));
    s.txPowerLevel = enumField(r, "txPowerLevel", kTxPowerNames).value_or(s.txPowerLevel);
    return r.result(s, error);
}

// ---- AdvertiseSetParameters

QCborValue AdvertiseSetParameters::toCbor() const
{
    QCborMap map;
    map.insert(key("connectable"), connectable);
    map.insert(key("includeTxPowerLevel"), includeTxPowerLevel);
    putOptional(map, key("interval"), interval);
    map.insert(key("legacyMode"), legacyMode);
    putOptional(map, key("txPowerLevel"), txPowerLevel);
    putOptional(map, key("anonymous"), anonymous);
    putOptional(map, key("scannable"), scannable);
    putOptional(map, key("primaryPhy"), phyTo(primaryPhy));
    putOptional(map, key("secondaryPhy"), phyTo(secondaryPhy));
    putOptional(map, key("duration"), duration);
    putOptional(map, key("maxExtendedAdvertisingEvents"), maxExtendedAdvertisingEvents);
    return map;
}

std::optional<AdvertiseSetParameters> AdvertiseSetParameters::fromCbor(const QCborValue &value, QString *error)
{
    CborFieldReader r(value, QStringLiteral("advertiseSetParameters"));
    AdvertiseSetParameters p;
    // Here absent booleans become false explicitly instead of keeping the declared defaults.
    p.connectable = r.boolean(key("connectable")).value_or(false);
    p.includeTxPowerLevel = r.boolean(key("includeTxPowerLevel")).value_or(false);
    // interval ranges from 160 to 0xffffff, and txPowerLevel from -127 to 1.
    p.interval = r.integer(key("interval"), 160, 0xffffff);
    p.legacyMode = r.boolean(key("legacyMode")).value_or(false);
    p.txPowerLevel = r.integer(key("txPowerLevel"), -127, 1);
    p.anonymous = r.boolean(key("anonymous"));
    p.scannable = r.boolean(key("scannable"));
    p.primaryPhy = phyFrom(r.integer(key("primaryPhy"), 1, 3));
    p.secondaryPhy = phyFrom(r.integer(key("secondaryPhy"), 1, 3));
    p.duration = r.integer(key("duration"), 0, 0xffff);
    p.maxExtendedAdvertisingEvents = r.integer(key("maxExtendedAdvertisingEvents"), 0, 0xff);
    return r.result(std::move(p), error);
}

// ---- BleAdvertiseRequest

QCborValue BleAdvertiseRequest::toCbor() const
{
    QCborMap map;
    map.insert(key("advertiseData"), data.toCbor());
    map.insert(key("advertiseSettings"), settings.toCbor());
    if (parameters)
        map.insert(key("advertiseSetParameters"), parameters->toCbor());
    return map;
}

std::optional<BleAdvertiseRequest> BleAdvertiseRequest::fromCbor(const QCborValue &value, QString *error)
{
    // Only a map is accepted; otherwise the error names the arguments as a whole.
    if (!value.isMap()) {
        if (error)
            *error = QStringLiteral("arguments: expected a map");
        return std::nullopt;
    }
    const QCborMap map = value.toMap();
    // The first part that fails ends decoding, with its error already written by the inner
    // fromCbor.
    auto data = AdvertiseData::fromCbor(map.value(key("advertiseData")), error);
    if (!data)
        return std::nullopt;
    auto settings = AdvertiseSettings::fromCbor(map.value(key("advertiseSettings")), error);
    if (!settings)
        return std::nullopt;
    BleAdvertiseRequest request{std::move(*data), *settings, std::nullopt};
    const QCborValue parameters = map.value(key("advertiseSetParameters"));
    // Parameters that are absent or null mean none; any other value must decode, or the whole
    // request fails.
    if (!parameters.isUndefined() && !parameters.isNull()) {
        auto decoded = AdvertiseSetParameters::fromCbor(parameters, error);
        if (!decoded)
            return std::nullopt;
        request.parameters = std::move(*decoded);
    }
    return request;
}

// ---- BleAdvertiser

BleAdvertiser::BleAdvertiser(BinaryMessenger &messenger, QObject *parent)
    : QObject(parent), m_methods(messenger, key(proto::kChannel)), m_states(this)
{
    // The EventChannel is a temporary; the stored subscription keeps the delivery going and
    // cancels it when the advertiser is destroyed. Events that are not known state names are
    // ignored.
    m_stateSubscription = EventChannel(messenger, key(proto::kStateChannel)).listen([this](const QCborValue &event) {
        if (auto state = blePeripheralStateFromName(event.toString()))
            setState(*state);
    });
    // Another client may hold the stream already, in which case it does not start over with the
    // current state: ask for it as well.
    askState();
}

void BleAdvertiser::askState()
{
    QPointer<BleAdvertiser> self(this);
    // The QPointer drops an answer that arrives after the advertiser is gone. The answer is used
    // only while no state is known yet, so it cannot overwrite a newer state that the stream
    // already delivered.
    m_methods.invokeMethod(key(proto::kGetState), {}, [self](const MethodResult &result) {
        if (self && result.isSuccess() && !self->m_states.latest())
            if (auto state = blePeripheralStateFromName(result.value().toString()))
                self->setState(*state);
    });
}

BleAdvertiser::~BleAdvertiser() = default;

void BleAdvertiser::setState(BlePeripheralState state)
{
    // A repeated state is not added, so listeners see only changes.
    if (m_states.latest() != state)
        m_states.add(state);
}

QCoro::Task<> BleAdvertiser::startAdvertising(AdvertiseData data, AdvertiseSettings settings,
                                              std::optional<AdvertiseSetParameters> parameters)
{
    const BleAdvertiseRequest request{std::move(data), settings, std::move(parameters)};
    // valueOrThrow checks the answer; the returned value is not used.
    valueOrThrow(co_await m_methods.invokeMethod(key(proto::kStart), request.toCbor()));
}

QCoro::Task<> BleAdvertiser::stop() { valueOrThrow(co_await m_methods.invokeMethod(key(proto::kStop))); }

QCoro::Task<bool> BleAdvertiser::isAdvertising()
{
    // An answer that is not a boolean reads as false.
    const QCborValue answer = valueOrThrow(co_await m_methods.invokeMethod(key(proto::kIsAdvertising)));
    co_return answer.toBool();
}

// Before any state arrives, the state reads as Unknown.
BlePeripheralState BleAdvertiser::state() const { return m_states.latest().value_or(BlePeripheralState::Unknown); }

StreamSubscription BleAdvertiser::listenState(std::function<void(BlePeripheralState)> callback)
{
    // Adapts the stored states, passed by const reference, to the caller's by-value callback.
    return m_states.listen([callback = std::move(callback)](const BlePeripheralState &state) { callback(state); },
                           true);
}

} // namespace tk
