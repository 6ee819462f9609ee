#pragma once

#include "tk/export.h"

#include "tk/event_channel.h"
#include "tk/method_channel.h"
#include "tk/platform/ble_errors.h"
#include "tk/platform/value_stream.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace tk {

// ---- Protocol of the Bluetooth LE central plugin ---------------------------------------------
//
// Methods on "quorvin/ble_central":
//   "getAdapterState" -> the adapter state's name
//   "startScan"       {"timeout": ms (0 or absent: until stopped), "withServices": [uuid]?} -> null
//                     or an error (codes in tk/platform/ble_errors.h); a scan in progress is replaced. The scan-state event that says
//                     "scanning" is sent before the answer.
//   "stopScan"        -> null
//   "isScanning"      -> bool
//   "getScanState"    -> a scan state (as on the stream)
// Stream "quorvin/ble_central/adapter_state": the state's name, the current one first, then each
// change.
// Stream "quorvin/ble_central/scan_results": scan states {"scanning": bool, "results": [result]},
// the current one first, then one at the start of a scan, at each change of its results and at
// its end. Each carries the whole list of the current (or last) scan.
namespace ble_central_protocol {
inline constexpr char kChannel[] = "quorvin/ble_central";
inline constexpr char kAdapterStateChannel[] = "quorvin/ble_central/adapter_state";
inline constexpr char kScanResultsChannel[] = "quorvin/ble_central/scan_results";
inline constexpr char kGetAdapterState[] = "getAdapterState";
inline constexpr char kStartScan[] = "startScan";
inline constexpr char kStopScan[] = "stopScan";
inline constexpr char kIsScanning[] = "isScanning";
inline constexpr char kGetScanState[] = "getScanState";
} // namespace ble_central_protocol

// Names on the channel: "unknown", "unavailable", "unauthorized", "turningOn", "on", "turningOff",
// "off".
enum class BleAdapterState { Unknown, Unavailable, Unauthorized, TurningOn, On, TurningOff, Off };
TK_EXPORT QString stateName(BleAdapterState state);
TK_EXPORT std::optional<BleAdapterState> bleAdapterStateFromName(const QString &name);

struct TK_EXPORT BleScanOptions {
    std::chrono::milliseconds timeout{0}; // 0: until stopScan()
    QStringList withServices; // empty: every device; else devices advertising one of these

    QCborValue toCbor() const;
    static std::optional<BleScanOptions> fromCbor(const QCborValue &value, QString *error);
};

// The latest advertisement seen from one device during a scan.
struct TK_EXPORT BleScanResult {
    QString deviceId;
    QString name; // empty when the device advertises none
    int rssi = 0;
    QStringList serviceUuids; // lower case; short form for UUIDs of the Bluetooth base form
    QMap<quint16, QByteArray> manufacturerData;
    QDateTime timeSeen;

    QCborValue toCbor() const;
    static std::optional<BleScanResult> fromCbor(const QCborValue &value, QString *error);
    bool operator==(const BleScanResult &) const = default;
};

struct TK_EXPORT BleScanState {
    bool scanning = false;
    QList<BleScanResult> results;

    QCborValue toCbor() const;
    static std::optional<BleScanState> fromCbor(const QCborValue &value, QString *error);
    bool operator==(const BleScanState &) const = default;
};

// ---- App-side client ---------------------------------------------------------------------------
//
// Remembers what the plugin last reported: the adapter state (unknown until then), whether a scan
// runs and the results of the current or last scan. Operations fail with PlatformException.
class TK_EXPORT BleCentral : public QObject {
    Q_OBJECT
public:
    explicit BleCentral(BinaryMessenger &messenger, QObject *parent = nullptr);
    ~BleCentral() override;

    BleAdapterState adapterState() const;
    // The current state first (once known, on a later turn of the event loop), then each change.
    [[nodiscard]] StreamSubscription listenAdapterState(std::function<void(BleAdapterState)> callback);
    // Asks the plugin now.
    QCoro::Task<BleAdapterState> readAdapterState();

    // Completes once the scan runs.
    QCoro::Task<> startScan(BleScanOptions options = {});
    QCoro::Task<> stopScan();
    bool isScanning() const;
    // The current flag first (once known), then each change.
    [[nodiscard]] StreamSubscription listenIsScanning(std::function<void(bool)> callback);
    // Completes when no scan runs (at once when none does): true, or false when the client is
    // destroyed first.
    QCoro::Task<bool> scanFinished();

    QList<BleScanResult> lastScanResults() const;
    // The whole list of the running scan at its start and at every change (no replay).
    [[nodiscard]] StreamSubscription listenScanResults(std::function<void(const QList<BleScanResult> &)> callback);

private:
    void askInitialState();
    void setAdapterState(BleAdapterState state);
    void setScanState(const BleScanState &state);

    MethodChannel m_methods;
    ValueStream<BleAdapterState> m_adapterStates;
    ValueStream<bool> m_scanning;
    ValueStream<QList<BleScanResult>> m_results;
    std::vector<std::function<void(bool)>> m_scanWaiters; // complete the scanFinished() waits
    StreamSubscription m_adapterSubscription;
    StreamSubscription m_scanSubscription;
};

} // namespace tk
