/*
 * Runs the console's Bluetooth presence network. It advertises either a proximity token fetched
 * from the back end or a UUID built from an event id and rolling key, scans on a periodic timer,
 * and mirrors every mode change into a QrvNetworkStateNotifier. Adapter and peripheral callbacks
 * drop the service to offline. startEvent, tryStartProximity, the adapter-on reaction and
 * endEventForSignOut first take a turn from m_oneAtATime, so only one of them runs at a time. Each
 * coroutine copies m_alive into a weak pointer and checks it after every await, because the
 * service may be destroyed while a wait is suspended. Cancelling m_closing ends those waits with
 * ServiceClosed.
 */
#include "core/mesh/services/quorvin_network_service.h"

#include "core/utils/console.h"
#include "core/utils/logger.h"

#include <tk/unless_cancelled.h>

#include <exception>

using namespace std::chrono_literals;

namespace {

const QString kPrefix = QStringLiteral("[QrvNetworkService] ");

void say(const QString &line) { printToConsole(kPrefix + line); }

// How a wait of the service ends when the service goes away; a start fails with it, so that
// the caller does not take the start for a success.
class ServiceClosed : public QrvNetworkException {
public:
    ServiceClosed() : QrvNetworkException(QStringLiteral("The network service was closed before the event started")) {}
};

ServiceClosed serviceGone() { return ServiceClosed(); }

// True once the service has released m_alive, which its destructor does first; a coroutine resumed
// after that must not touch any member.
bool gone(const std::weak_ptr<int> &alive) { return alive.expired(); }

// Waits for `task`, or fails with ServiceClosed as soon as `closing` is cancelled; the task then
// runs on by itself (it holds nothing of the service) and its end is not heard.
template <typename T>
QCoro::Task<T> unlessClosed(QCoro::Task<T> task, tk::CancellationToken closing)
{
    return tk::unlessCancelled(std::move(task), std::move(closing), serviceGone());
}

// Rethrows the stored exception only to sort it by type: an HttpFailure gives its own message, any
// other std::exception its what() text, and anything else a fixed phrase.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// Awaits the task to its end, so nothing escapes from a detached task: ServiceClosed is swallowed,
// and any other exception becomes one warning line such as "[QrvNetworkService] periodic task
// failed: <text>". Nothing is rethrown.
QCoro::Task<> logFailure(QCoro::Task<> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const ServiceClosed &) {
        // The service went away: nothing failed.
    } catch (...) {
        CustomLog::warning(kPrefix + what + QStringLiteral(" failed: ") + failureText(std::current_exception()));
    }
}

// Lets a bool-returning task such as stopEvent() be handed to _detach, which takes only
// QCoro::Task<>; the result is dropped, but exceptions still pass through.
QCoro::Task<> withoutResult(QCoro::Task<bool> task)
{
    co_await std::move(task);
}

QString nameOf(QrvNetworkMode mode)
{
    switch (mode) {
    case QrvNetworkMode::unknown: return QStringLiteral("unknown");
    case QrvNetworkMode::offline: return QStringLiteral("offline");
    case QrvNetworkMode::proximity: return QStringLiteral("proximity");
    case QrvNetworkMode::eventAdmin: return QStringLiteral("eventAdmin");
    case QrvNetworkMode::eventUserScanning: return QStringLiteral("eventUserScanning");
    case QrvNetworkMode::eventUserParticipating: return QStringLiteral("eventUserParticipating");
    }
    // A value outside the enum falls through the switch to an empty name, so toString then gives
    // only the "QrvNetworkMode." prefix.
    return {};
}

// The text at data.<member> of a 200 answer; none for any other answer or shape.
std::optional<QString> dataText(const HttpResponse &response, const char *member)
{
    if (response.statusCode != 200 || !response.data.is_object())
        return std::nullopt;
    // Each level is checked for presence and type before it is read, so a 200 answer with "data"
    // null or a numeric member yields none instead of a JSON type error; {"data":{"key":"abc"}}
    // yields "abc" for member "key".
    const auto data = response.data.find("data");
    if (data == response.data.end() || !data->is_object())
        return std::nullopt;
    const auto value = data->find(member);
    if (value == data->end() || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

// Accepts both letter cases; an empty string passes, which isValidRollingKey makes harmless by
// also requiring 16 characters.
bool isHex(const QString &text)
{
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

} // namespace

// Gives for example "QrvNetworkMode.proximity"; the state-change log lines use it.
QString toString(QrvNetworkMode mode) { return QStringLiteral("QrvNetworkMode.") + nameOf(mode); }

void QrvNetworkState::resetDataParams()
{
    // Clears only these four optionals; the mode and every other field are kept, so callers set
    // the mode themselves afterwards.
    proximityToken.reset();
    eventId.reset();
    adminPresent.reset();
    eventRollingKey.reset();
}

void QrvNetworkStateNotifier::update(const QrvNetworkState &next)
{
    // Logged before setState, so that state() still returns the previous mode for the "from" part
    // of the line.
    QrvNetworkState copy = next;
    printToConsole(QStringLiteral("[QrvNetworkStateNotifier] Updating state from ") + toString(state().mode)
                   + QStringLiteral(" to ") + toString(copy.mode));
    setState(std::move(copy));
}

// ---- Construction and reactions ---------------------------------------------------------------

QrvNetworkService::QrvNetworkService(std::shared_ptr<HttpService> httpService_,
                                     std::shared_ptr<SwitchNearbyUsersStateStateNotifier> nearbyUsersSwitch_,
                                     std::shared_ptr<QrvNetworkStateNotifier> stateNotifier_,
                                     std::shared_ptr<DeviceInstallationUuidProvider> installationUuidProvider_,
                                     std::shared_ptr<EventService> eventService_,
                                     std::shared_ptr<tk::BleCentral> central,
                                     std::shared_ptr<tk::BleAdvertiser> peripheral_)
    : httpService(std::move(httpService_)), nearbyUsersSwitch(std::move(nearbyUsersSwitch_)),
      stateNotifier(std::move(stateNotifier_)), installationUuidProvider(std::move(installationUuidProvider_)),
      eventService(std::move(eventService_)), peripheral(std::move(peripheral_)), m_central(std::move(central))
{
    // The proximity advertisement and the event advertisement both copy these settings before each
    // start.
    advertiseSettings.advertiseSet = true;
    advertiseSettings.advertiseMode = tk::AdvertiseMode::LowLatency;
    advertiseSettings.connectable = false;
    advertiseSettings.timeoutMs = 0;
    advertiseSettings.txPowerLevel = tk::AdvertiseTxPower::High;
    // Without an engine, as in tests, the app counts as resumed, so _syncEventAdmin never skips
    // for lifecycle reasons.
    lifecycleState = [] {
        tk::Engine *engine = tk::Engine::current();
        return engine ? engine->lifecycleState() : tk::AppLifecycleState::Resumed;
    };
    // m_central and peripheral are dereferenced here, so both must be non-null; both callbacks
    // capture this.
    m_adapterSubscription = m_central->listenAdapterState([this](tk::BleAdapterState s) { _onAdapterState(s); });
    m_peripheralSubscription = peripheral->listenState([this](tk::BlePeripheralState s) { _onPeripheralState(s); });
}

QrvNetworkService::~QrvNetworkService()
{
    // Dropping m_alive first makes every suspended coroutine see gone() when it resumes;
    // cancelling m_closing then ends the waits made through unlessClosed with ServiceClosed.
    m_alive.reset();
    m_oneAtATime.close();
    m_closing.cancel();
    // A destructor cannot await, so the stop is started and left running with only its failures
    // logged. The scan is stopped only when this service holds a scan subscription and the central
    // still reports scanning.
    logFailure(peripheral->stop(), QStringLiteral("stopping the advertiser"));
    if (scanSubscription && m_central->isScanning())
        logFailure(m_central->stopScan(), QStringLiteral("stopping the scan"));
}

// QCoro tasks begin running at once, so the work starts here without being awaited; any failure
// other than ServiceClosed ends in the warning log under `what`.
void QrvNetworkService::_detach(QCoro::Task<> task, const QString &what)
{
    logFailure(std::move(task), what);
}

void QrvNetworkService::updateStateNotifier(const QrvNetworkState &published) { stateNotifier->update(published); }

void QrvNetworkService::_resetNetworkStatus() { state.resetDataParams(); }

void QrvNetworkService::_onAdapterState(tk::BleAdapterState adapterState)
{
    say(QStringLiteral("Adapter state changed: ") + tk::stateName(adapterState));
    if (adapterState == tk::BleAdapterState::Off) {
        if (state.mode == QrvNetworkMode::eventAdmin) {
            say(QStringLiteral("Bluetooth is off. Disabling event"));
            // stopEvent reads state.eventId before its first await, and the task starts at once,
            // so it still sees the id that _resetNetworkStatus clears on the next line.
            _detach(withoutResult(stopEvent()), QStringLiteral("stopEvent"));
        }
        _resetNetworkStatus();
        state.mode = QrvNetworkMode::offline;
        updateStateNotifier(state);
    } else if (adapterState == tk::BleAdapterState::On) {
        // Only On starts proximity; other states such as Unknown or Unavailable are just logged.
        _detach(_adapterTurnedOn(), QStringLiteral("proximity start"));
    }
}

QCoro::Task<> QrvNetworkService::_adapterTurnedOn()
{
    const std::weak_ptr<int> alive = m_alive;
    auto turn = co_await m_oneAtATime.acquire();
    // The turn is held until this coroutine ends; an event that became active while waiting keeps
    // its mode, because proximity is not started over it.
    if (gone(alive) || state.mode == QrvNetworkMode::eventAdmin)
        co_return;
    // Published as unknown while the proximity token and the advertisement are being set up.
    state.mode = QrvNetworkMode::unknown;
    updateStateNotifier(state);
    say(QStringLiteral("Bluetooth is on. Checking if we can start proximity..."));
    co_await _tryStartProximity();
}

void QrvNetworkService::_onPeripheralState(tk::BlePeripheralState peripheralState)
{
    say(QStringLiteral("Peripheral state changed: ") + tk::stateName(peripheralState));
    // Only these three states take the service offline; every other peripheral state is just
    // logged.
    if (peripheralState != tk::BlePeripheralState::Unsupported && peripheralState != tk::BlePeripheralState::Unauthorized
        && peripheralState != tk::BlePeripheralState::PoweredOff)
        return;
    if (state.mode == QrvNetworkMode::eventAdmin) {
        say(QStringLiteral("Bluetooth is off. Disabling event"));
        _detach(withoutResult(stopEvent()), QStringLiteral("stopEvent"));
    }
    _resetNetworkStatus();
    state.mode = QrvNetworkMode::offline;
    updateStateNotifier(state);
}

QCoro::Task<> QrvNetworkService::_updateActive(bool proximity)
{
    const std::weak_ptr<int> alive = m_alive;
    // Gives the advertiser time to settle before asking it; tk::delay answers false when m_closing
    // is cancelled, and then nothing is published.
    const bool elapsed = co_await tk::delay(kSettleDelay, m_closing);
    if (!elapsed || gone(alive))
        co_return;
    const std::shared_ptr<tk::BleAdvertiser> advertiser = peripheral;
    const bool advertising = co_await unlessClosed(advertiser->isAdvertising(), m_closing);
    if (gone(alive))
        co_return;
    // A running advertisement keeps whatever mode the caller set; a stopped one means offline. The
    // state is published in both cases.
    if (advertising)
        say(proximity ? QStringLiteral("Proximity mode online") : QStringLiteral("Event mode online"));
    else
        state.mode = QrvNetworkMode::offline;
    updateStateNotifier(state);
}

// ---- Event ------------------------------------------------------------------------------------

QString QrvNetworkService::serviceUuidForEvent(qint64 eventId, const QString &rollingKey)
{
    // Both inputs are checked first because rightJustified never shortens: a longer hex id or a
    // wrong-length key would shift the groups out of UUID shape.
    if (eventId < 0 || eventId > kMaxEventId)
        throw QrvNetworkException(QStringLiteral("Event id %1 does not fit the event service UUID").arg(eventId));
    if (!isValidRollingKey(rollingKey))
        throw QrvNetworkException(QStringLiteral("Event rolling key is not 16 hexadecimal digits"));
    // Example: eventId 255 and key "0123456789abcdef" give hex "0000000000ff" and
    // "68680000-0000-00ff-0123-456789abcdef". The prefix and the id's twelve digits fill the first
    // three groups; the key's first four and last twelve digits fill the last two.
    const QString hex = QString::number(eventId, 16).rightJustified(12, u'0');
    return QStringLiteral("6868") + hex.mid(0, 4) + u'-' + hex.mid(4, 4) + u'-' + hex.mid(8, 4) + u'-'
           + rollingKey.left(4) + u'-' + rollingKey.mid(4);
}

bool QrvNetworkService::isValidRollingKey(const QString &key) { return key.size() == 16 && isHex(key); }

QString QrvNetworkService::_getServiceUuidForEvent(qint64 eventId, const QString &rollingKey)
{
    const QString uuid = serviceUuidForEvent(eventId, rollingKey);
    say(QStringLiteral("Service UUID for event: ") + uuid);
    return uuid;
}

QCoro::Task<> QrvNetworkService::startEvent(qint64 eventId, bool adminPresent)
{
    const std::weak_ptr<int> alive = m_alive;
    // The turn is held until startEvent ends, including when it throws, so an adapter-on proximity
    // start or a sign-out waits behind it.
    auto turn = co_await m_oneAtATime.acquire();
    if (gone(alive))
        throw serviceGone();
    say(QStringLiteral("Starting event"));
    say(QStringLiteral("Checking if BLE is supported"));
    say(QStringLiteral("Starting event"));
    // Checked before any back-end call, so an id the UUID cannot hold fails without touching the
    // server.
    if (eventId < 0 || eventId > kMaxEventId) {
        say(QStringLiteral("Cannot start event. Event id out of range: %1").arg(eventId));
        throw QrvNetworkException(QStringLiteral("Event id %1 does not fit the event service UUID").arg(eventId));
    }
    // Stops a running proximity timer; the event's own timer is scheduled only once advertising
    // works.
    periodicTimer.reset();

    // A missing or malformed rolling key throws out of startEvent here, before the id or the mode
    // has changed.
    co_await _updateEventRollingKey(eventId);
    if (gone(alive))
        throw serviceGone();
    _updateEventId(eventId);
    // From here the mode is eventAdmin, so if the adapter or peripheral goes off during the awaits
    // below, the event is paused and its data is reset.
    _updateIsEventAdmin();

    const std::shared_ptr<DeviceInstallationUuidProvider> installation = installationUuidProvider;
    const QString installationUuid = co_await unlessClosed(installation->getOrGenerateDeviceInstallationUuid(), m_closing);
    if (gone(alive))
        throw serviceGone();
    say(QStringLiteral("device_installation_uuid: ") + installationUuid);

    const std::shared_ptr<EventService> events = eventService;
    // Any result other than FAILED or EVENT_ALREADY_ONLINE counts as started. Both failures clear
    // the advertisement in the background and throw; the second throws the bare text
    // EVENT_ALREADY_ONLINE, so callers can tell it apart.
    const playEventResult result = co_await unlessClosed(events->playEvent(eventId, installationUuid), m_closing);
    if (gone(alive))
        throw serviceGone();
    if (result == playEventResult::FAILED) {
        say(QStringLiteral("Failed to start event from backend (no event id or network error)"));
        _detach(_stopAdvertisingEvent(), QStringLiteral("stopping the event advertisement"));
        throw QrvNetworkException(QStringLiteral("The back end did not start the event"));
    }
    if (result == playEventResult::EVENT_ALREADY_ONLINE) {
        say(QStringLiteral("Failed to start event from backend (event already online)"));
        _detach(_stopAdvertisingEvent(), QStringLiteral("stopping the event advertisement"));
        throw QrvNetworkException(QStringLiteral("EVENT_ALREADY_ONLINE"));
    }
    say(QStringLiteral("Event started successfully from backend"));
    bool advertising = false;
    try {
        // Any failure except ServiceClosed is logged and treated as a failed advertisement, so the
        // undo below still runs.
        advertising = co_await _advertiseEvent();
    } catch (const ServiceClosed &) {
        throw;
    } catch (...) {
        say(QStringLiteral("Advertising event failed: ") + failureText(std::current_exception()));
    }
    if (gone(alive))
        throw serviceGone();
    if (!advertising) {
        // Online on the back end with nothing on the air, nobody could check in: the start is
        // undone, so that it fails as a whole. Should the back end refuse this pause too, the
        // event stays online there as this installation's, and its screen offers the pause.
        say(QStringLiteral("Event could not be advertised, pausing it again"));
        co_await _pauseOnBackEnd(eventId);
        if (gone(alive))
            throw serviceGone();
        co_await _stopAdvertisingLogged();
        if (gone(alive))
            throw serviceGone();
        throw QrvNetworkException(QStringLiteral("The event could not be advertised"));
    }
    // The timer's first run happens at once and, for an event admin, syncs the event with the back
    // end.
    _schedulePeriodicTask();
    co_await _updateActive(false);
    if (gone(alive))
        throw serviceGone();
    // adminPresent is recorded last; while it is true, each periodic run also posts this console's
    // participation.
    state.adminPresent = adminPresent;
    updateStateNotifier(state);
}

QCoro::Task<> QrvNetworkService::_updateEventRollingKey(qint64 eventId)
{
    const std::weak_ptr<int> alive = m_alive;
    // Stored only after the fetch succeeds; a throw leaves the previous key in place.
    const QString key = co_await _getEventRollingKey(eventId);
    if (gone(alive))
        co_return;
    state.eventRollingKey = key;
    say(QStringLiteral("Event rolling key updated to: ") + key);
}

QCoro::Task<QString> QrvNetworkService::_getEventRollingKey(qint64 eventId)
{
    const std::shared_ptr<HttpService> http = httpService;
    QueryParameters query{{"event_id", eventId}};
    const HttpResponse response =
        co_await unlessClosed(http->get(QStringLiteral("/v1/events/admin/get-rolling-key"), true, std::move(query)),
                              m_closing);
    // A non-200 answer, a missing data.key or a key that is not 16 hex digits throws, so a key
    // taken from this answer is always one that serviceUuidForEvent accepts.
    const std::optional<QString> key = dataText(response, "key");
    if (!key)
        throw QrvNetworkException(QStringLiteral("Failed to get event rolling key"));
    if (!isValidRollingKey(*key)) {
        say(QStringLiteral("Ignoring event rolling key that is not 16 hexadecimal digits: ") + *key);
        throw QrvNetworkException(QStringLiteral("Invalid event rolling key"));
    }
    co_return *key;
}

void QrvNetworkService::_updateEventId(qint64 eventId)
{
    state.eventId = eventId;
    say(QStringLiteral("Event id updated to: %1").arg(eventId));
}

// Only the mode changes here; it is published later, by _advertiseEvent or at the end of
// startEvent.
void QrvNetworkService::_updateIsEventAdmin() { state.mode = QrvNetworkMode::eventAdmin; }

QCoro::Task<bool> QrvNetworkService::_advertiseEvent()
{
    const std::weak_ptr<int> alive = m_alive;
    if (!state.eventRollingKey)
        throw QrvNetworkException(QStringLiteral("Cannot advertise. Event rolling key is null"));
    if (!state.eventId)
        throw QrvNetworkException(QStringLiteral("Cannot advertise. Event id is null"));
    const qint64 eventId = *state.eventId;
    // Throws if the stored id or key would not fit; startEvent handles that like any other
    // advertising failure.
    const QString uuid = _getServiceUuidForEvent(eventId, *state.eventRollingKey);
    say(QStringLiteral("Advertising event %1 with token: ").arg(eventId) + uuid);

    tk::AdvertiseData data;
    data.serviceUuid = uuid;
    data.manufacturerId = 1234;
    data.manufacturerData = QByteArray::fromHex("010203040506");
    data.includeDeviceName = false;
    data.localName = QStringLiteral("QuorvinAdvertisement");
    data.includePowerLevel = false;
    tk::AdvertiseSetParameters parameters;
    parameters.connectable = false;
    parameters.includeTxPowerLevel = false;
    parameters.interval = 1600;
    parameters.legacyMode = false;
    parameters.txPowerLevel = 1;

    const std::shared_ptr<tk::BleAdvertiser> advertiser = peripheral;
    const tk::AdvertiseSettings settings = advertiseSettings;
    // The advertiser is stopped first, so that whatever it was advertising, such as the proximity
    // token, ends before the event UUID starts.
    co_await unlessClosed(advertiser->stop(), m_closing);
    co_await unlessClosed(advertiser->startAdvertising(data, settings, parameters), m_closing);
    // Success is judged by asking the advertiser afterwards, not by startAdvertising returning.
    const bool advertising = co_await unlessClosed(advertiser->isAdvertising(), m_closing);
    if (gone(alive))
        co_return false;
    if (!advertising) {
        say(QStringLiteral("Advertising event failed"));
        co_return false;
    }
    say(QStringLiteral("Advertising event started, cancelling scan timer"));
    state.mode = QrvNetworkMode::eventAdmin;
    // The timer stopped here is any proximity timer; startEvent schedules the event timer after
    // this returns true.
    periodicTimer.reset();
    updateStateNotifier(state);
    co_return true;
}

QCoro::Task<bool> QrvNetworkService::stopEvent()
{
    const std::weak_ptr<int> alive = m_alive;
    // Copied before the first await, because an adapter-off reaction may clear state.eventId while
    // the pause is pending.
    const std::optional<qint64> eventId = state.eventId;
    say(QStringLiteral("Stopping event ") + (eventId ? QString::number(*eventId) : QStringLiteral("null")));
    bool paused = false;
    // Advertising is stopped whether or not the back end paused, so the result reports only the
    // back-end side: false for no id, a refusal or a failure.
    if (eventId) {
        paused = co_await _pauseOnBackEnd(*eventId);
        // After destruction the advertiser is not stopped here; the destructor has already started
        // its own stop.
        if (gone(alive))
            co_return false;
    } else {
        say(QStringLiteral("Failed to pause event from backend (no event id or network error)"));
    }
    co_await _stopAdvertisingLogged();
    co_return paused;
}

QCoro::Task<bool> QrvNetworkService::stopEvent(qint64 eventId)
{
    // An optional equals a value only when it holds that value, so with no current event this goes
    // to the back end alone.
    if (state.eventId == eventId)
        co_return co_await stopEvent();
    // Not on the air here: only the back end holds it online.
    say(QStringLiteral("Stopping event %1").arg(eventId));
    co_return co_await _pauseOnBackEnd(eventId);
}

QCoro::Task<bool> QrvNetworkService::_pauseOnBackEnd(qint64 eventId)
{
    const std::weak_ptr<int> alive = m_alive;
    const std::shared_ptr<EventService> events = eventService;
    bool paused = false;
    // Every failure, ServiceClosed included, and an empty answer count as not paused, so this
    // never throws.
    try {
        const std::optional<bool> answer = co_await unlessClosed(events->pauseEvent(eventId), m_closing);
        paused = answer.value_or(false);
    } catch (...) {
        paused = false;
    }
    if (gone(alive))
        co_return false;
    if (paused)
        say(QStringLiteral("Event stopped successfully from backend"));
    else
        say(QStringLiteral("Failed to pause event from backend (no event id or network error)"));
    co_return paused;
}

// Never throws, so a failed stop cannot abort the undo in startEvent or the sign-out that calls
// it.
QCoro::Task<> QrvNetworkService::_stopAdvertisingLogged()
{
    try {
        co_await _stopAdvertisingEvent();
    } catch (const ServiceClosed &) {
        // The service went away meanwhile: there is nothing left to stop.
    } catch (...) {
        CustomLog::warning(kPrefix + QStringLiteral("stopping the event advertisement failed: ")
                           + failureText(std::current_exception()));
    }
}

QCoro::Task<QrvNetworkService::SignOutEnd> QrvNetworkService::endEventForSignOut(bool pauseOnBackEnd)
{
    const std::weak_ptr<int> alive = m_alive;
    // A start in progress ends first: what it started is then ended here, not left running.
    auto turn = co_await m_oneAtATime.acquire();
    // Gives none when the service is gone or holds no event, paused or pauseRefused after a
    // back-end pause attempt, and stoppedOnly when only the advertisement is ended.
    if (gone(alive) || !hasEvent())
        co_return SignOutEnd::none;
    say(QStringLiteral("Signing out: ending the event of this console"));
    if (pauseOnBackEnd) {
        const bool paused = co_await stopEvent();
        co_return paused ? SignOutEnd::paused : SignOutEnd::pauseRefused;
    }
    co_await _stopAdvertisingLogged();
    co_return SignOutEnd::stoppedOnly;
}

QCoro::Task<> QrvNetworkService::_stopAdvertisingEvent()
{
    const std::weak_ptr<int> alive = m_alive;
    say(QStringLiteral("Stopping advertising event"));
    const std::shared_ptr<tk::BleAdvertiser> advertiser = peripheral;
    // The advertiser is stopped before the event data is cleared, so if the stop throws, the id
    // and key are kept for a later stop.
    co_await unlessClosed(advertiser->stop(), m_closing);
    if (gone(alive))
        co_return;
    state.eventId.reset();
    state.eventRollingKey.reset();
    scanSubscription.reset();
    periodicTimer.reset();
    co_await _updateActive(false);
    if (gone(alive))
        co_return;
    say(QStringLiteral("Advertising event stopped, trying to reset mode"));
    // Set after _updateActive has published, so the final published mode is offline even if the
    // advertiser still reported advertising.
    state.mode = QrvNetworkMode::offline;
    say(QStringLiteral("setting offline mode"));
    updateStateNotifier(state);
}

QCoro::Task<> QrvNetworkService::_syncEventAdmin()
{
    const std::weak_ptr<int> alive = m_alive;
    // Each failed precondition returns quietly; this runs from the periodic task and acts only for
    // an event admin that holds both an id and a key.
    if (state.mode != QrvNetworkMode::eventAdmin) {
        say(QStringLiteral("Syncing event admin not possible. We are not event admin"));
        co_return;
    }
    if (!state.eventId) {
        say(QStringLiteral("Syncing event admin not possible. Event id is null"));
        co_return;
    }
    if (!state.eventRollingKey) {
        say(QStringLiteral("Syncing event admin not possible. Event rolling key is null"));
        co_return;
    }
    const tk::AppLifecycleState lifecycle = lifecycleState();
    printToConsole(QStringLiteral("Current lifecycle: ") + tk::toString(lifecycle));
    // While the app is paused the sync is skipped; a later periodic run tries again.
    if (lifecycle == tk::AppLifecycleState::Paused) {
        say(QStringLiteral("Syncing event admin not possible. App is paused so we won't be able to transmit bluetooth"));
        co_return;
    }
    say(QStringLiteral("Syncing event admin. Obtaining data from server..."));
    const qint64 eventId = *state.eventId;
    const std::shared_ptr<EventService> events = eventService;
    const std::optional<Event> event = co_await unlessClosed(events->getSingleEvent(eventId), m_closing);
    if (gone(alive))
        co_return;
    // A missing event or any status other than 4 ends the event here: it is paused on the back end
    // and taken off the air.
    if (!event) {
        say(QStringLiteral("Syncing event admin failed. Event not found"));
        co_await stopEvent();
        co_return;
    }
    if (event->status() != 4) {
        say(QStringLiteral("Syncing event admin failed. Event is not online."));
        co_await stopEvent();
        co_return;
    }
    // A failing key fetch throws to the periodic task, which logs it. A changed key is only stored
    // and takes effect the next time the event UUID is built.
    const QString key = co_await _getEventRollingKey(eventId);
    if (gone(alive))
        co_return;
    if (state.eventRollingKey != key) {
        say(QStringLiteral("Event rolling key changed. Updating..."));
        state.eventRollingKey = key;
    }
}

QCoro::Task<> QrvNetworkService::_updateAdminParticipation()
{
    say(QStringLiteral("Updating admin participation for event ID: ")
        + (state.eventId ? QString::number(*state.eventId) : QStringLiteral("null")));
    if (!state.eventId || !state.eventRollingKey) {
        say(QStringLiteral("Cannot update admin participation: eventId or rollingKey is null"));
        co_return;
    }
    const std::shared_ptr<HttpService> http = httpService;
    nlohmann::json body{{"event_id", *state.eventId}, {"key", state.eventRollingKey->toStdString()}};
    try {
        const HttpResponse response =
            co_await unlessClosed(http->post(QStringLiteral("/v1/events/participate"), std::move(body)), m_closing);
        // Only status 200 counts as success; other statuses and failures are only logged, so the
        // periodic run goes on, while ServiceClosed is passed on.
        if (response.statusCode == 200)
            say(QStringLiteral("Admin participation update successful"));
        else
            say(QStringLiteral("Failed to update admin participation"));
    } catch (const ServiceClosed &) {
        throw;
    } catch (...) {
        say(QStringLiteral("Error updating admin participation: ") + failureText(std::current_exception()));
    }
}

// ---- Periodic task and proximity --------------------------------------------------------------

std::unique_ptr<tk::Timer> QrvNetworkService::makePeriodicTimer(std::function<void()> task)
{
    // The first run happens here, right after the timer starts, so a new mode is served at once
    // instead of after kPeriod.
    auto timer = std::make_unique<tk::Timer>();
    timer->startPeriodic(kPeriod, task);
    task();
    return timer;
}

void QrvNetworkService::_schedulePeriodicTask()
{
    // Stored only once its immediate run has begun: that run may cancel the timer stored before.
    std::unique_ptr<tk::Timer> timer = makePeriodicTimer([this] { _detach(_periodicTask(), QStringLiteral("periodic task")); });
    // Assigning destroys the previous timer, if there is one.
    periodicTimer = std::move(timer);
}

QCoro::Task<> QrvNetworkService::_periodicTask()
{
    // Runs can overlap when a scan outlasts kPeriod; the flag makes the later run skip instead of
    // scanning twice.
    if (isTaskRunning) {
        say(QStringLiteral("Previous task still running, skipping this iteration"));
        co_return;
    }
    isTaskRunning = true;
    const std::weak_ptr<int> alive = m_alive;
    // A failure is held until isTaskRunning is cleared, so one failed run does not block every
    // later one.
    std::exception_ptr failure;
    try {
        co_await _scanForDevices();
        if (!gone(alive) && state.adminPresent.value_or(false))
            co_await _updateAdminParticipation();
    } catch (...) {
        failure = std::current_exception();
    }
    // After destruction the flag belongs to a freed object, so it is left alone.
    if (gone(alive))
        co_return;
    isTaskRunning = false;
    // Rethrown to the logFailure wrapped by _detach, which writes it as "periodic task failed".
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> QrvNetworkService::_scanForDevices()
{
    const std::weak_ptr<int> alive = m_alive;
    // Not a shared reference: a frame waiting for the scan's end must not keep the central alive,
    // or a central that nobody else holds would wait for ever. The service holds it while `self` lives.
    tk::BleCentral *const central = m_central.get();
    // The checks run in this order: an adapter that is off or unauthorized stops proximity
    // whatever the mode, then an event admin syncs instead of scanning, then an inactive network
    // stops the timer.
    const tk::BleAdapterState adapter = central->adapterState();
    if (adapter == tk::BleAdapterState::Off || adapter == tk::BleAdapterState::Unauthorized) {
        say(QStringLiteral("Scanning for devices not possible. Bluetooth is off or unauthorized"));
        // _stopProximity runs in the background; the mode goes offline right away, without waiting
        // for it.
        _detach(_stopProximity(), QStringLiteral("stopping proximity"));
        state.mode = QrvNetworkMode::offline;
        updateStateNotifier(state);
        co_return;
    }
    if (state.mode == QrvNetworkMode::eventAdmin) {
        say(QStringLiteral("Scanning for devices not possible. We are event admin"));
        co_await _syncEventAdmin();
        co_return;
    }
    if (state.mode == QrvNetworkMode::unknown || state.mode == QrvNetworkMode::offline) {
        say(QStringLiteral("Scanning for devices not possible. QRV Network is disabled"));
        periodicTimer.reset();
        co_return;
    }
    if (central->isScanning()) {
        say(QStringLiteral("Scanning for devices already in progress"));
        co_return;
    }
    say(QStringLiteral("Scanning for devices"));
    // The previous subscription is dropped first. Each batch from the central replaces the held
    // list, so after the scan it holds the last batch reported.
    scanSubscription.reset();
    auto latest = std::make_shared<QList<tk::BleScanResult>>();
    scanSubscription = central->listenScanResults([latest](const QList<tk::BleScanResult> &results) { *latest = results; });
    say(QStringLiteral("Starting scan"));
    tk::BleScanOptions options;
    options.timeout = kScanDuration;
    // The scan is given the timeout kScanDuration; scanFinished is awaited so that the results are
    // read only after the scan has ended.
    co_await unlessClosed(central->startScan(options), m_closing);
    if (gone(alive))
        co_return;
    co_await unlessClosed(central->scanFinished(), m_closing);
    if (gone(alive))
        co_return;
    say(QStringLiteral("Scan completed"));

    // Example: results for A, B, A give order [A, B] and keep the second result for A, so each
    // device is visited once, in first-seen order.
    foundDevices.clear();
    QStringList order; // devices in the order they were entered
    for (const tk::BleScanResult &result : std::as_const(*latest)) {
        if (!foundDevices.contains(result.deviceId))
            order << result.deviceId;
        foundDevices.insert(result.deviceId, result);
    }
    say(QStringLiteral("Found %1 devices").arg(foundDevices.size()));

    bool found = false;
    // Iterates a copy, so changes to foundDevices during the awaits in the loop do not disturb it.
    const QMap<QString, tk::BleScanResult> devices = foundDevices;
    for (const QString &deviceId : std::as_const(order)) {
        for (const QString &uuid : devices.value(deviceId).serviceUuids) {
            say(QStringLiteral("Found service: ") + uuid + QStringLiteral(" on device: ") + deviceId);
            const bool eventAdmin = state.mode == QrvNetworkMode::eventAdmin;
            // In proximity mode each UUID starting with 696969 is posted to the back end; the
            // answer is not inspected, and a failing post throws out of the scan.
            if (state.mode == QrvNetworkMode::proximity && uuid.startsWith(QLatin1String("696969"))) {
                say(QStringLiteral("Found proximity service: ") + uuid + QStringLiteral(" on device: ") + deviceId);
                const std::shared_ptr<HttpService> http = httpService;
                nlohmann::json body{{"proximity_key", uuid.toStdString()}};
                co_await unlessClosed(http->post(QStringLiteral("/v1/proximity/check-key"), std::move(body)), m_closing);
                if (gone(alive))
                    co_return;
                state.lastNearbySeenAt = tk::Clock::current().now();
                found = true;
            }
            // Event UUIDs are recognised by the 6868 prefix that serviceUuidForEvent puts at their
            // start.
            if (eventAdmin && uuid.startsWith(QLatin1String("6868")) && state.eventId) {
                co_await _useKeyToParticipateToEvent(uuid, *state.eventId);
                if (gone(alive))
                    co_return;
            }
        }
    }
    say(QStringLiteral("Found someone using QRV: ") + (found ? QStringLiteral("true") : QStringLiteral("false")));
    // lastNearbySeenAt is refreshed and published only when at least one proximity UUID was
    // posted.
    if (found) {
        state.lastNearbySeenAt = tk::Clock::current().now();
        updateStateNotifier(state);
    }
}

QCoro::Task<> QrvNetworkService::_useKeyToParticipateToEvent(QString serviceUuid, qint64 eventId)
{
    QString magic;
    qint64 id = 0;
    QString key;
    // Example: "68680000-0000-00ff-0123-456789abcdef" loses its dashes, giving magic "6868", id
    // 0x0000000000ff = 255 and key "0123456789abcdef". Fewer than 16 characters or a non-hex id is
    // ignored.
    if (serviceUuid.contains(u'-')) {
        const QString plain = QString(serviceUuid).remove(u'-');
        bool ok = plain.size() >= 16;
        if (ok)
            id = plain.mid(4, 12).toLongLong(&ok, 16);
        if (!ok) {
            say(QStringLiteral("Ignoring malformed UUID: ") + serviceUuid);
            co_return;
        }
        magic = plain.left(4);
        key = plain.mid(16);
    } else {
        key = serviceUuid;
        magic = QStringLiteral("6868");
        id = eventId;
        say(QStringLiteral("called _useKeyToParticipateToEvent with a local rolling key: ") + serviceUuid);
    }
    say(QStringLiteral("Found event: %1 with magic code: ").arg(id) + magic + QStringLiteral(" and rolling key: ") + key);
    say(QStringLiteral("Checking if event is valid: %1 should be equal to ").arg(id)
        + (state.eventId ? QString::number(*state.eventId) : QStringLiteral("null")));
    // Only a UUID for the current event has an effect: its key replaces the stored rolling key.
    // Any other event id is just logged.
    if (state.eventId && id == *state.eventId) {
        state.eventRollingKey = key;
        say(QStringLiteral("We are event admin. Ignoring event participation"));
    }
}

// Waits for its turn like the other starts, then runs the unlocked version, which _adapterTurnedOn
// calls while already holding a turn.
QCoro::Task<> QrvNetworkService::tryStartProximity()
{
    const std::weak_ptr<int> alive = m_alive;
    auto turn = co_await m_oneAtATime.acquire();
    if (gone(alive))
        co_return;
    co_await _tryStartProximity();
}

QCoro::Task<> QrvNetworkService::_tryStartProximity()
{
    const std::weak_ptr<int> alive = m_alive;
    say(QStringLiteral("Starting proximity"));
    if (state.mode == QrvNetworkMode::eventAdmin) {
        say(QStringLiteral("Event mode is active. Not enabling proximity"));
        co_return;
    }
    say(QStringLiteral("Checking if BLE is supported and feature is enabled"));
    const tk::BleAdapterState adapter = m_central->adapterState();
    // Unauthorized, Unavailable or Off rule proximity out; Unknown and On go ahead.
    if (adapter == tk::BleAdapterState::Unauthorized || adapter == tk::BleAdapterState::Unavailable
        || adapter == tk::BleAdapterState::Off) {
        say(QStringLiteral("BLE is not authorized/supported on this device or is off. Disabling proximity"));
        state.mode = QrvNetworkMode::offline;
        updateStateNotifier(state);
        co_return;
    }
    say(QStringLiteral("Starting proximity now..."));
    // A failing token fetch or advertisement throws out of here with the mode left as it was;
    // callers that run this through _detach only log the failure.
    co_await _updateProximityToken();
    if (gone(alive))
        co_return;
    co_await _advertiseProximity();
    if (gone(alive))
        co_return;
    _schedulePeriodicTask();
    co_await _updateActive(true);
    if (gone(alive))
        co_return;
    state.mode = QrvNetworkMode::proximity;
    say(QStringLiteral("Proximity mode activated"));
    updateStateNotifier(state);
}

QCoro::Task<> QrvNetworkService::_updateProximityToken()
{
    const std::weak_ptr<int> alive = m_alive;
    const QString token = co_await _getProximityToken();
    if (gone(alive))
        co_return;
    state.proximityToken = token;
    say(QStringLiteral("Proximity token updated to: ") + token);
}

QCoro::Task<QString> QrvNetworkService::_getProximityToken()
{
    const std::shared_ptr<HttpService> http = httpService;
    const HttpResponse response = co_await unlessClosed(http->get(QStringLiteral("/v1/proximity/get-key"), true), m_closing);
    // Only a 200 answer with a string data.proximity_key yields a token; anything else throws.
    const std::optional<QString> token = dataText(response, "proximity_key");
    if (!token)
        throw QrvNetworkException(QStringLiteral("Failed to get proximity token"));
    co_return *token;
}

QCoro::Task<> QrvNetworkService::_advertiseProximity()
{
    if (!state.proximityToken)
        throw QrvNetworkException(QStringLiteral("Cannot advertise. Proximity token is null"));
    say(QStringLiteral("Advertising proximity token: ") + *state.proximityToken);
    tk::AdvertiseData data;
    // The back-end token is advertised as the service UUID as it is, with no prior stop and
    // without the set parameters the event advertisement uses.
    data.serviceUuid = *state.proximityToken;
    data.includeDeviceName = false;
    data.includePowerLevel = false;
    const std::shared_ptr<tk::BleAdvertiser> advertiser = peripheral;
    const tk::AdvertiseSettings settings = advertiseSettings;
    co_await unlessClosed(advertiser->startAdvertising(data, settings), m_closing);
}

QCoro::Task<> QrvNetworkService::_stopProximity()
{
    const std::weak_ptr<int> alive = m_alive;
    say(QStringLiteral("Stopping proximity"));
    const std::shared_ptr<tk::BleAdvertiser> advertiser = peripheral;
    co_await unlessClosed(advertiser->stop(), m_closing);
    if (gone(alive))
        co_return;
    // Unlike _stopAdvertisingEvent, this leaves the event id and rolling key as they are.
    scanSubscription.reset();
    periodicTimer.reset();
    co_await _updateActive(false);
    if (gone(alive))
        co_return;
    state.mode = QrvNetworkMode::offline;
    updateStateNotifier(state);
}
