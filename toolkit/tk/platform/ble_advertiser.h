#pragma once

#include "tk/export.h"

#include "tk/event_channel.h"
#include "tk/method_channel.h"
#include "tk/platform/ble_errors.h"
#include "tk/platform/value_stream.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

namespace tk {

// ---- Protocol of the Bluetooth LE advertiser plugin ------------------------------------------
//
// Methods on "quorvin/ble_advertiser":
//   "start"         {"advertiseData": map, "advertiseSettings": map, "advertiseSetParameters": map?}
//                   -> null, or an error (codes in tk/platform/ble_errors.h)
//   "stop"          -> null (stopping an advertiser that is idle is no error)
//   "isAdvertising" -> bool
//   "getState"      -> the state's name
// Stream "quorvin/ble_advertiser/state": the state's name, the current one first, then each change.
namespace ble_advertiser_protocol {
inline constexpr char kChannel[] = "quorvin/ble_advertiser";
inline constexpr char kStateChannel[] = "quorvin/ble_advertiser/state";
inline constexpr char kStart[] = "start";
inline constexpr char kStop[] = "stop";
inline constexpr char kIsAdvertising[] = "isAdvertising";
inline constexpr char kGetState[] = "getState";
} // namespace ble_advertiser_protocol

// The advertiser's state. Names on the channel: "unknown", "unsupported", "unauthorized",
// "poweredOff", "idle", "advertising", "error" (the last start failed).
enum class BlePeripheralState { Unknown, Unsupported, Unauthorized, PoweredOff, Idle, Advertising, Error };
TK_EXPORT QString stateName(BlePeripheralState state);
TK_EXPORT std::optional<BlePeripheralState> blePeripheralStateFromName(const QString &name);

// What goes on the air. Fields that are not given are left out of the advertisement.
struct TK_EXPORT AdvertiseData {
    std::optional<QString> serviceUuid;
    QStringList serviceUuids; // further service UUIDs, after serviceUuid
    std::optional<qint64> manufacturerId; // 0 … 65535
    std::optional<QByteArray> manufacturerData;
    bool includeDeviceName = false;
    std::optional<QString> localName;
    bool includePowerLevel = false;
    std::optional<QString> serviceDataUuid;
    std::optional<QByteArray> serviceData;
    std::optional<QString> serviceSolicitationUuid;

    // Every service UUID, serviceUuid first.
    QStringList allServiceUuids() const;

    QCborValue toCbor() const;
    // None, with `error` set, when the value is not a valid advertisement.
    static std::optional<AdvertiseData> fromCbor(const QCborValue &value, QString *error);
    bool operator==(const AdvertiseData &) const = default;
};

enum class AdvertiseMode { LowPower, Balanced, LowLatency }; // "lowPower", "balanced", "lowLatency"
enum class AdvertiseTxPower { UltraLow, Low, Medium, High }; // "ultraLow", "low", "medium", "high"

struct TK_EXPORT AdvertiseSettings {
    bool advertiseSet = true; // use an advertising set where the platform has them
    AdvertiseMode advertiseMode = AdvertiseMode::LowPower;
    bool connectable = false;
    int timeoutMs = 0; // 0: no time limit; at most 180000
    AdvertiseTxPower txPowerLevel = AdvertiseTxPower::Low;

    QCborValue toCbor() const;
    static std::optional<AdvertiseSettings> fromCbor(const QCborValue &value, QString *error);
    bool operator==(const AdvertiseSettings &) const = default;
};

// Physical layers of the parameters' primary and secondary PHY.
enum class BlePhy { Le1M = 1, Le2M = 2, LeCoded = 3 };

// Parameters of an advertising set. Not given: the platform's default.
struct TK_EXPORT AdvertiseSetParameters {
    bool connectable = false;
    bool includeTxPowerLevel = false;
    std::optional<qint64> interval; // in units of 0.625 ms, 160 … 16777215
    bool legacyMode = false;
    std::optional<qint64> txPowerLevel; // dBm, -127 … 1
    std::optional<bool> anonymous;
    std::optional<bool> scannable;
    std::optional<BlePhy> primaryPhy;
    std::optional<BlePhy> secondaryPhy;
    std::optional<qint64> duration; // in units of 10 ms, 0 … 65535
    std::optional<qint64> maxExtendedAdvertisingEvents; // 0 … 255

    QCborValue toCbor() const;
    static std::optional<AdvertiseSetParameters> fromCbor(const QCborValue &value, QString *error);
    bool operator==(const AdvertiseSetParameters &) const = default;
};

// One start of the advertiser, as the plugin receives it.
struct TK_EXPORT BleAdvertiseRequest {
    AdvertiseData data;
    AdvertiseSettings settings;
    std::optional<AdvertiseSetParameters> parameters;

    QCborValue toCbor() const;
    static std::optional<BleAdvertiseRequest> fromCbor(const QCborValue &value, QString *error);
    bool operator==(const BleAdvertiseRequest &) const = default;
};

// ---- App-side client ---------------------------------------------------------------------------
//
// Operations fail with PlatformException (the plugin's code and message). The client remembers
// the state that the plugin last reported; its state stream hands each listener the current state
// first (once known) and then every change.
class TK_EXPORT BleAdvertiser : public QObject {
    Q_OBJECT
public:
    explicit BleAdvertiser(BinaryMessenger &messenger, QObject *parent = nullptr);
    ~BleAdvertiser() override;

    QCoro::Task<> startAdvertising(AdvertiseData data, AdvertiseSettings settings,
                                   std::optional<AdvertiseSetParameters> parameters = std::nullopt);
    QCoro::Task<> stop();
    QCoro::Task<bool> isAdvertising();

    // Unknown until the plugin has reported.
    BlePeripheralState state() const;
    [[nodiscard]] StreamSubscription listenState(std::function<void(BlePeripheralState)> callback);

private:
    void askState();
    void setState(BlePeripheralState state);

    MethodChannel m_methods;
    ValueStream<BlePeripheralState> m_states;
    StreamSubscription m_stateSubscription;
};

} // namespace tk
