#pragma once

#include "core/mesh/services/ble_clients_provider.h"
#include "core/mesh/services/permission_service.h"
#include "core/providers/device_installation_uuid_provider.h"
#include "core/providers/nearby_users_switch_provider.h"
#include "core/services/auth/sign_out_service.h"
#include "core/services/events/events_service.h"
#include "core/services/http/http_service_provider.h"

#include <tk/async_lock.h>
#include <tk/cancellation.h>
#include <tk/clock.h>
#include <tk/engine.h>
#include <tk/platform/ble_advertiser.h>
#include <tk/platform/ble_central.h>
#include <tk/state.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// What the proximity network is doing on this console. Compared by identity only.
enum class QrvNetworkMode { unknown, offline, proximity, eventAdmin, eventUserScanning, eventUserParticipating };
// "QrvNetworkMode." followed by the value's name.
QString toString(QrvNetworkMode mode);

// What the network service publishes.
struct QrvNetworkState {
    QrvNetworkMode mode = QrvNetworkMode::unknown;
    std::optional<QString> proximityToken;
    std::optional<QDateTime> lastNearbySeenAt;
    std::optional<qint64> eventId;
    std::optional<bool> adminPresent;
    std::optional<QString> eventRollingKey;

    // Clears the token, the event id, the presence answer and the rolling key; keeps the mode and
    // lastNearbySeenAt.
    void resetDataParams();
    bool operator==(const QrvNetworkState &) const = default;
};

// Holds the last published state. Every update is a new copy and notifies the watchers, even when
// nothing changed.
class QrvNetworkStateNotifier : public tk::StateNotifier<QrvNetworkState> {
public:
    QrvNetworkStateNotifier() : StateNotifier(QrvNetworkState{}, tk::Notify::Always) {}
    void update(const QrvNetworkState &state);
};

inline const auto qrvNetworkStateProvider = tk::StateNotifierProvider<QrvNetworkStateNotifier>(
    [](tk::Ref &) { return std::make_shared<QrvNetworkStateNotifier>(); });

// A failure of the network service's operations. Its text form is "Exception: " and the message;
// the message "EVENT_ALREADY_ONLINE" means that the back end runs the event already.
class QrvNetworkException : public std::runtime_error {
public:
    explicit QrvNetworkException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
    QString toString() const { return QStringLiteral("Exception: ") + message(); }
};

// The console's side of the proximity network. While this console runs an event it advertises
// the event over Bluetooth LE and keeps it alive on the back end; when the adapter turns on while
// no event runs, it advertises the proximity token that the back end issued and scans for the
// tokens of others. Lives from its first use to the end of the application. Lines beginning
// "[QrvNetworkService] " go to the console.
class QrvNetworkService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPeriod{10000};
    static constexpr std::chrono::milliseconds kScanDuration{6000};
    static constexpr std::chrono::milliseconds kSettleDelay{100};
    static constexpr qint64 kMaxEventId = 0xFFFFFFFFFFFFLL; // 12 hexadecimal digits

    QrvNetworkService(std::shared_ptr<HttpService> httpService,
                      std::shared_ptr<SwitchNearbyUsersStateStateNotifier> nearbyUsersSwitch,
                      std::shared_ptr<QrvNetworkStateNotifier> stateNotifier,
                      std::shared_ptr<DeviceInstallationUuidProvider> installationUuidProvider,
                      std::shared_ptr<EventService> eventService, std::shared_ptr<tk::BleCentral> central,
                      std::shared_ptr<tk::BleAdvertiser> peripheral);
    // Ends every operation in progress at once (a start waiting fails, the others end), then
    // stops the advertiser and a scan of its own: nothing stays on the air for a gone service.
    ~QrvNetworkService() override;

    // Puts the event online: rolling key, back-end start, advertisement, keep-alive. Fails with a
    // QrvNetworkException ("EVENT_ALREADY_ONLINE" when the event runs elsewhere; another message
    // when the advertiser does not take the event, which is then paused again on the back end, or
    // when the service goes away before the start is through) or with the failure of a step it
    // depends on. Waits for a proximity start in progress.
    QCoro::Task<> startEvent(qint64 eventId, bool adminPresent);
    // Pauses the event on the back end and stops advertising, whatever the back end answers. Never
    // fails; gives back whether the back end paused the event. A refused pause (an error answer, no
    // answer, no connection) leaves the event online there, put online by this installation: the
    // event screen offers its pause again (stopEvent(eventId)).
    QCoro::Task<bool> stopEvent();
    // Takes `eventId` offline from here: the event this console runs as stopEvent() does; another
    // one (put online by this installation, in an earlier run or before a pause the back end
    // refused) by its pause on the back end alone, the advertiser left as it is. Never fails;
    // gives back whether the back end paused it.
    QCoro::Task<bool> stopEvent(qint64 eventId);

    // How the event of a member who signs out ended.
    enum class SignOutEnd {
        none, // this console ran no event
        paused, // paused on the back end, its advertising and keep-alive stopped
        pauseRefused, // the back end did not pause it (it stays online there); advertising stopped
        stoppedOnly, // its advertising and keep-alive stopped, no word to the back end
    };
    // Ends what this console runs for the signed-in staff member before the member is signed out:
    // once a start in progress is over, the running event is paused on the back end (when
    // `pauseOnBackEnd`, that is while the member's token still works) and its advertising and
    // keep-alive stop. Never fails.
    QCoro::Task<SignOutEnd> endEventForSignOut(bool pauseOnBackEnd);
    // Whether this console runs an event (or is starting one).
    bool hasEvent() const { return state.eventId || state.mode == QrvNetworkMode::eventAdmin; }
    // Fetches and advertises this console's proximity token and starts the periodic scan.
    // Waits for an event start in progress.
    QCoro::Task<> tryStartProximity();
    // A repeating timer every kPeriod that calls `task`; `task` is also called once at once.
    std::unique_ptr<tk::Timer> makePeriodicTimer(std::function<void()> task);

    void updateStateNotifier(const QrvNetworkState &state);

    // The event's service UUID: "6868", the 12-digit hexadecimal event id and the rolling key in
    // the 8-4-4-4-12 layout. Throws QrvNetworkException for an id outside 0 … kMaxEventId or a key
    // that is not 16 hexadecimal digits.
    static QString serviceUuidForEvent(qint64 eventId, const QString &rollingKey);
    static bool isValidRollingKey(const QString &key);

    std::shared_ptr<HttpService> httpService;
    std::shared_ptr<SwitchNearbyUsersStateStateNotifier> nearbyUsersSwitch;
    std::shared_ptr<QrvNetworkStateNotifier> stateNotifier;
    std::shared_ptr<DeviceInstallationUuidProvider> installationUuidProvider;
    std::shared_ptr<EventService> eventService;
    QrvNetworkState state;
    std::optional<tk::StreamSubscription> scanSubscription;
    tk::AdvertiseSettings advertiseSettings;
    std::shared_ptr<tk::BleAdvertiser> peripheral;
    QMap<QString, tk::BleScanResult> foundDevices;
    std::unique_ptr<tk::Timer> periodicTimer;
    bool isTaskRunning = false;

    // Where the application's lifecycle state comes from (the toolkit's engine; resumed without
    // one). Tests replace it.
    std::function<tk::AppLifecycleState()> lifecycleState;

private:
    void _onAdapterState(tk::BleAdapterState adapterState);
    void _onPeripheralState(tk::BlePeripheralState peripheralState);
    QCoro::Task<> _adapterTurnedOn();
    void _resetNetworkStatus();
    QCoro::Task<> _updateActive(bool proximity);

    QCoro::Task<> _updateEventRollingKey(qint64 eventId);
    QCoro::Task<QString> _getEventRollingKey(qint64 eventId);
    void _updateEventId(qint64 eventId);
    void _updateIsEventAdmin();
    // Whether the advertiser took the event's advertisement.
    QCoro::Task<bool> _advertiseEvent();
    QString _getServiceUuidForEvent(qint64 eventId, const QString &rollingKey);
    QCoro::Task<> _stopAdvertisingEvent();
    // _stopAdvertisingEvent, its failure logged rather than passed on.
    QCoro::Task<> _stopAdvertisingLogged();
    // The pause of `eventId` on the back end: whether it was paused.
    QCoro::Task<bool> _pauseOnBackEnd(qint64 eventId);
    QCoro::Task<> _syncEventAdmin();
    QCoro::Task<> _updateAdminParticipation();

    void _schedulePeriodicTask();
    QCoro::Task<> _periodicTask();
    QCoro::Task<> _scanForDevices();
    QCoro::Task<> _useKeyToParticipateToEvent(QString serviceUuid, qint64 eventId);
    QCoro::Task<> _tryStartProximity();
    QCoro::Task<> _updateProximityToken();
    QCoro::Task<QString> _getProximityToken();
    QCoro::Task<> _advertiseProximity();
    QCoro::Task<> _stopProximity();

    // Started without waiting; a failure ends at the log.
    void _detach(QCoro::Task<> task, const QString &what);

    std::shared_ptr<tk::BleCentral> m_central;
    // Expires when the destructor begins: a frame resumed from then on ends without touching the
    // service (a QPointer would still be set while the destructor runs).
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // Cancelled by the destructor: every wait of the service ends at once, so no frame is left
    // suspended on an answer, a timer or the lock once the service is gone.
    tk::CancellationToken m_closing;
    tk::AsyncLock m_oneAtATime; // startEvent and a proximity start never overlap
    tk::StreamSubscription m_adapterSubscription;
    tk::StreamSubscription m_peripheralSubscription;
};

// Built at its first read (the first start or pause press) and kept for the whole run.
inline const auto qrvNetworkServiceProvider = tk::Provider<std::shared_ptr<QrvNetworkService>>([](tk::Ref &ref) {
    auto http = ref.watch(httpServiceProvider);
    auto stateNotifier = ref.watch(qrvNetworkStateProvider.notifier());
    auto nearbyUsersSwitch = ref.watch(switchNearbyUsersStateProvider.notifier());
    auto events = ref.watch(eventUserServiceProvider);
    auto installationUuid = ref.watch(deviceInstallationUuidProvider);
    // Not used by the service: the holder comes into being with it and lives as long.
    ref.watch(bluetoothPermissionProvider.notifier());
    auto service = std::make_shared<QrvNetworkService>(std::move(http), std::move(nearbyUsersSwitch),
                                                       std::move(stateNotifier), std::move(installationUuid),
                                                       std::move(events), ref.read(bleCentralProvider),
                                                       ref.read(bleAdvertiserProvider));
    // Signing out ends the event this service runs.
    ref.read(signOutServiceProvider)->attach(service);
    return service;
});
