/*
 * Tests QrvNetworkService, which puts the console in proximity mode or in event-admin mode.
 * Proximity advertises a token, scans on a periodic tick and checks the keys it finds; event-admin
 * advertises a service UUID built from the event id and a rolling key and keeps the event alive on
 * the back end at each tick. The Net fixture joins the service to a simulated radio through BLE
 * plugins on one messenger, to a scripted FakeHttpService, in-memory storage and a manual clock.
 * After useDevBackEnd it uses the in-process development back end over loopback instead of the
 * fake. Tests start the service's coroutines through runInto and advance the clock with pumpUntil
 * and pump. They then check the radio, the console lines, the requests and the modes the notifier
 * published.
 */
#include "core/mesh/services/quorvin_network_service.h"
#include "core/utils/console.h"

#include "back_end.h"
#include "fake_http_service.h"
#include "http_fixture.h"
#include "memory_storage.h"
#include "model_fixtures.h"

#include <ble_advertiser_plugin.h>
#include <ble_central_plugin.h>
#include <simulated_radio.h>

#include <tk/clock.h>

#include <QElapsedTimer>
#include <QtTest>

using namespace std::chrono_literals;
using tk::BleAdapterState;

namespace {

// Sixteen hex digits, the only key length serviceUuidForEvent accepts: the short, long and non-hex
// rows below are refused.
const QString kKey = QStringLiteral("0123456789abcdef");
// The proximity key the fake back end hands out; in proximity mode it is advertised unchanged as
// the service UUID.
const QString kToken = QStringLiteral("69696900-aaaa-4bbb-8ccc-000000000001");
// Prefix of the service's console lines; the counts below match whole lines or lines starting with
// it.
const QString kLine = QStringLiteral("[QrvNetworkService] ");

// Shared between the test and runInto's coroutine, so the test can read it for as long as it holds
// the pointer. done is set only once error or value has been written.
struct Outcome {
    bool done = false;
    std::exception_ptr error;
    std::optional<bool> value; // what a task with a result gave back
};

// Callers drop the returned task and watch `outcome`. A throw becomes error rather than escaping,
// and done is set either way.
QCoro::Task<> runInto(QCoro::Task<> task, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Overload for tasks with a result, such as stopEvent's bool, which is kept in value.
QCoro::Task<> runInto(QCoro::Task<bool> task, std::shared_ptr<Outcome> outcome)
{
    try {
        const bool value = co_await std::move(task);
        outcome->value = value;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Rethrows to read the message: QrvNetworkException through toString, other standard exceptions
// through what(). Any other type propagates out of this function.
QString textOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const QrvNetworkException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// The service on the simulated radio, the fake back end and a manual clock.
struct Net {
    // Declared first so it is destroyed last: everything below, the service included, runs on this
    // clock while the scopedClock guard keeps it in effect.
    tk::ManualClock clock;
    tk::ScopedClock scopedClock{clock};
    // Collects the lines the service prints; the tests count them with count and
    // countStartingWith.
    ConsoleTap console;
    // One messenger joins the plugins below to the advertiser and central objects, all sharing one
    // simulated radio.
    tk::BinaryMessenger messenger;
    std::shared_ptr<ble::SimulatedRadio> radio = std::make_shared<ble::SimulatedRadio>();
    BleAdvertiserPlugin advertiserPlugin{messenger, radio};
    BleCentralPlugin centralPlugin{messenger, radio};
    std::shared_ptr<tk::BleAdvertiser> advertiser = std::make_shared<tk::BleAdvertiser>(messenger);
    std::shared_ptr<tk::BleCentral> central = std::make_shared<tk::BleCentral>(messenger);
    std::shared_ptr<FakeHttpService> http = std::make_shared<FakeHttpService>();
    // Holds the installation identifier under deviceInstallationUuidKey; the play request must
    // carry that stored value.
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    // Started by useDevBackEnd(): requests then go over loopback to the development back end.
    HttpFixture live;
    // Every update appends its new mode to published, repeats included.
    std::shared_ptr<QrvNetworkStateNotifier> notifier = std::make_shared<QrvNetworkStateNotifier>();
    QList<QrvNetworkMode> published;
    std::shared_ptr<QrvNetworkService> service;

    // What the back end answers.
    int eventStatus = 4;
    // The key the fake rolling-key answer gives. A test that changes it before a tick sees the
    // service take the new key.
    QString rollingKey = kKey;
    // Answer to the play request; a test replaces it with a function that throws a refusal.
    std::function<HttpResponse()> play = [] { return FakeHttpService::answer(200, Json::object()); };
    // Any value other than 200 makes the proximity key request throw a refusal with that status.
    int tokenStatus = 200;

    Net()
    {
        notifier->addListener([this](const QrvNetworkState &, const QrvNetworkState &next) { published << next.mode; });
        // The order matters: the play and rolling-key paths also start with /v1/events/, so they
        // are matched before the generic event GET. Every other path, such as participate, pause
        // or check-key, gets 200 with an empty object.
        http->handler = [this](const FakeHttpService::Call &call) {
            if (call.path == u"/v1/events/admin/get-rolling-key")
                return FakeHttpService::answer(200, Json{{"data", {{"key", rollingKey.toStdString()}}}});
            if (call.path == u"/v1/events/admin/play")
                return play();
            // The event fixture with its status replaced by eventStatus. With 4 the sync keeps the
            // event going; with 3 the tick pauses it.
            if (call.path.startsWith(u"/v1/events/") && call.method == "GET")
                return FakeHttpService::answer(
                    200, fixtures::oneEventAnswer(fixtures::patched(fixtures::eventObject(), "status",
                                                                    QByteArray::number(eventStatus))));
            if (call.path == u"/v1/proximity/get-key") {
                if (tokenStatus != 200)
                    throw FakeHttpService::refusal(tokenStatus);
                return FakeHttpService::answer(200, Json{{"data", {{"proximity_key", kToken.toStdString()}}}});
            }
            return FakeHttpService::answer(200, Json::object());
        };
    }

    // What is still waiting (a scan, a request) ends here, on this fixture's clock and radio.
    ~Net()
    {
        // The service goes first, while the loopback server, central, advertiser and radio it may
        // still be waiting on exist. The closing event-loop turns deliver what those resets queued
        // before the remaining members are destroyed.
        service.reset();
        live.stop();
        central.reset();
        advertiser.reset();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Chooses the loopback client once live has started, so useDevBackEnd must come before create.
    // The service and its EventService share that one client.
    void create()
    {
        const std::shared_ptr<HttpService> client =
            live.http ? std::shared_ptr<HttpService>(live.http) : std::shared_ptr<HttpService>(http);
        service = std::make_shared<QrvNetworkService>(
            client, std::make_shared<SwitchNearbyUsersStateStateNotifier>(), notifier,
            std::make_shared<DeviceInstallationUuidProvider>(storage), std::make_shared<EventService>(client), central,
            advertiser);
    }

    // The development back end in this process, signed in as `uid`.
    bool useDevBackEnd(const QString &uid = QStringLiteral("staff-giulia"))
    {
        if (!live.start())
            return false;
        // The token is issued for the given uid and expires an hour after the manual clock's
        // current time.
        live.tokens->token = QString::fromLatin1(backEndServer().idTokenFor(uid, clock.now().addSecs(3600)));
        return true;
    }
    devserver::BackEnd &backEndServer() { return live.server->server()->backEnd(); }
    // Dereferences the lookup directly, so the id must exist in the back end's data set; the tests
    // use 201.
    devserver::BackEnd::Event &backEndEvent(qint64 id) { return *backEndServer().eventById(id); }

    // Runs the event loop, letting the clock move in small steps, until `done` or `limit` has passed.
    template <typename Pred>
    bool pumpUntil(Pred done, std::chrono::milliseconds limit = 2s, bool patient = true)
    {
        // Each round waits 2 ms of real time when the loopback server runs, turns the event loop
        // five times, then checks done. The manual clock advances 20 ms per round until `limit` is
        // used up, so 2 s takes 100 rounds. After that a non-patient call or one without loopback
        // returns false at once. A patient call keeps turning for up to 10 s of real time.
        QElapsedTimer real;
        real.start();
        for (std::chrono::milliseconds spent{0};;) {
            if (live.server)
                QTest::qWait(2); // loopback answers need real time as well
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            if (done())
                return true;
            if (spent < limit) {
                clock.advance(20ms);
                spent += 20ms;
            } else if (!patient || !live.server || real.elapsed() > 10000) {
                // The clock has gone its whole way; a loopback answer still gets real time,
                // bounded, since a loaded machine may be slow to deliver it.
                return false;
            }
        }
    }
    // Moves the clock exactly `time` in 20 ms steps and never ends early. pump(10s) takes 500
    // steps, which is one 10 s tick of the service's periodic timer.
    void pump(std::chrono::milliseconds time)
    {
        pumpUntil([] { return false; }, time, /*patient=*/false);
    }

    // Starts the task and pumps until it has finished or 2 s of clock time have passed. Callers
    // check done themselves, since the limit can pass first.
    template <typename T>
    std::shared_ptr<Outcome> run(QCoro::Task<T> task)
    {
        auto outcome = std::make_shared<Outcome>();
        runInto(std::move(task), outcome);
        pumpUntil([&] { return outcome->done; });
        return outcome;
    }

    // Counts only the calls the fake received; tests that use the development back end count with
    // live.server->requestsTo instead.
    int calls(const char *method, const QString &path) const
    {
        return int(std::count_if(http->calls.begin(), http->calls.end(),
                                 [&](const auto &c) { return c.method == method && c.path == path; }));
    }

    // An event started with the adapter on, the first adapter report handled.
    void startedEvent(bool adminPresent = true)
    {
        // Event 1234 with kKey. The 200 ms pump lets the adapter's first report be handled before
        // the mode is checked.
        create();
        const auto outcome = run(service->startEvent(1234, adminPresent));
        QVERIFY(outcome->done && !outcome->error);
        pump(200ms);
        // Compared as text so a failure prints the mode names.
        QCOMPARE(toString(service->state.mode), toString(QrvNetworkMode::eventAdmin));
    }

    // Proximity running after the adapter's first report.
    void proximity()
    {
        // With no event, create alone leads the service into proximity; the test waits for the
        // activation line rather than a fixed time.
        create();
        QVERIFY(pumpUntil([&] { return console.count(kLine + "Proximity mode activated") == 1; }));
        QCOMPARE(toString(service->state.mode), toString(QrvNetworkMode::proximity));
    }

    // seenAfter of one second: the device shows up only in a scan that has run for at least a
    // second.
    void placeDevice(const QString &id, const QStringList &uuids)
    {
        ble::SimulatedRadio::Device device;
        device.id = id;
        device.serviceUuids = uuids;
        device.seenAfter = 1s;
        radio->placeDevice(device);
    }
};

} // namespace

class TestQrvNetworkService : public QObject {
    Q_OBJECT
private slots:
    void serviceUuid_data()
    {
        QTest::addColumn<qint64>("eventId");
        QTest::addColumn<QString>("uuid");
        // The event id fills the twelve hex digits after the fixed first four: 1234 is 0x04d2,
        // giving 0000-04d2. The key's sixteen digits are split 4 and 12 to form the last two
        // groups.
        QTest::newRow("1234") << qint64(1234) << QStringLiteral("68680000-0000-04d2-0123-456789abcdef");
        QTest::newRow("0") << qint64(0) << QStringLiteral("68680000-0000-0000-0123-456789abcdef");
        // The largest id that fits twelve hex digits; every one of those digits becomes f.
        QTest::newRow("2^48-1") << qint64(281474976710655) << QStringLiteral("6868ffff-ffff-ffff-0123-456789abcdef");
    }
    void serviceUuid()
    {
        QFETCH(qint64, eventId);
        QFETCH(QString, uuid);
        QCOMPARE(QrvNetworkService::serviceUuidForEvent(eventId, kKey), uuid);
    }

    void serviceUuidRefusesWhatDoesNotFit_data()
    {
        QTest::addColumn<qint64>("eventId");
        QTest::addColumn<QString>("key");
        // Ids outside 0 to 2^48-1 and keys that are not exactly sixteen hex digits must all throw.
        QTest::newRow("negative id") << qint64(-1) << kKey;
        QTest::newRow("2^48") << qint64(281474976710656) << kKey;
        QTest::newRow("short key") << qint64(1) << QStringLiteral("0123");
        QTest::newRow("long key") << qint64(1) << kKey + "0";
        QTest::newRow("not hex") << qint64(1) << QStringLiteral("0123456789abcdeg");
    }
    void serviceUuidRefusesWhatDoesNotFit()
    {
        QFETCH(qint64, eventId);
        QFETCH(QString, key);
        QVERIFY_THROWS_EXCEPTION(QrvNetworkException, QrvNetworkService::serviceUuidForEvent(eventId, key));
    }

    void modeTextAndPublishing()
    {
        QCOMPARE(toString(QrvNetworkMode::eventAdmin), QStringLiteral("QrvNetworkMode.eventAdmin"));
        ConsoleTap console;
        QrvNetworkStateNotifier notifier;
        QCOMPARE(notifier.state(), QrvNetworkState{});
        int notified = 0;
        notifier.addListener([&](const auto &, const auto &) { ++notified; });
        QrvNetworkState state;
        state.mode = QrvNetworkMode::offline;
        notifier.update(state);
        notifier.update(state); // the same fields again still notify
        QCOMPARE(notified, 2);
        // The first line logs the change from unknown; the notifier's lines carry its own prefix,
        // not kLine.
        QCOMPARE(console.lines.first(),
                 QStringLiteral("[QrvNetworkStateNotifier] Updating state from QrvNetworkMode.unknown to QrvNetworkMode.offline"));
        state.eventId = 3;
        state.adminPresent = true;
        state.lastNearbySeenAt = QDateTime::currentDateTime();
        // Clears eventId and adminPresent but, as asserted, keeps lastNearbySeenAt.
        state.resetDataParams();
        QVERIFY(!state.eventId && !state.adminPresent && state.lastNearbySeenAt);
    }

    void firstStartAfterLaunchKeepsTheEvent()
    {
        Net net;
        net.startedEvent();
        // The same UUID the serviceUuid row gives for 1234 and kKey.
        QCOMPARE(net.radio->currentAdvertisement()->data.serviceUuid,
                 std::optional<QString>(QStringLiteral("68680000-0000-04d2-0123-456789abcdef")));
        const tk::BleAdvertiseRequest advertised = *net.radio->currentAdvertisement();
        // The advertisement also carries the event id as the manufacturer id, a fixed local name,
        // interval 1600 and low-latency mode.
        QCOMPARE(advertised.data.manufacturerId, std::optional<qint64>(1234));
        QCOMPARE(advertised.data.localName.value_or(QString()), QStringLiteral("QuorvinAdvertisement"));
        QCOMPARE(advertised.parameters->interval, std::optional<qint64>(1600));
        QCOMPARE(advertised.settings.advertiseMode, tk::AdvertiseMode::LowLatency);
        // The adapter's first report came while the start ran and changed nothing.
        QCOMPARE(net.console.count(kLine + "Adapter state changed: on"), 1);
        // Proximity was never started, and its key never fetched, because the event took over
        // first.
        QCOMPARE(net.console.count(kLine + "Starting proximity"), 0);
        QCOMPARE(net.calls("GET", "/v1/proximity/get-key"), 0);
        QVERIFY(net.service->periodicTimer && net.service->periodicTimer->isActive());
        QCOMPARE(toString(net.published.last()), toString(QrvNetworkMode::eventAdmin));
        QCOMPARE(net.console.count(kLine + "Event mode online"), 1);
        // The installation identifier that went to the back end is the stored one.
        const auto &play = *std::find_if(net.http->calls.begin(), net.http->calls.end(),
                                          [](const auto &c) { return c.path == u"/v1/events/admin/play"; });
        QCOMPARE(std::get<Json>(play.body)["device_uuid"], net.storage->values.at("deviceInstallationUuidKey"));
        // The immediate run came before the presence answer was stored; each tick keeps the event
        // alive and registers the staff member's participation.
        QCOMPARE(net.calls("POST", "/v1/events/participate"), 0);
        const int syncs = net.calls("GET", "/v1/events/1234");
        // One tick: one more read of the event and the first participation.
        net.pump(10s);
        QCOMPARE(net.calls("GET", "/v1/events/1234"), syncs + 1);
        QCOMPARE(net.calls("POST", "/v1/events/participate"), 1);
    }

    void bluetoothOffPausesTheEventOnce_data()
    {
        QTest::addColumn<bool>("advertiserFirst");
        QTest::newRow("central first") << false;
        QTest::newRow("advertiser first") << true;
    }
    // Both orders, adapter off alone or the advertiser reporting power-off first, must lead to one
    // pause, one stop line and offline mode.
    void bluetoothOffPausesTheEventOnce()
    {
        QFETCH(bool, advertiserFirst);
        Net net;
        net.startedEvent();
        // The signal is emitted directly on the radio, so the advertiser's report comes before the
        // adapter's.
        if (advertiserFirst)
            emit net.radio->advertiserStateChanged(tk::BlePeripheralState::PoweredOff);
        net.radio->setAdapterState(BleAdapterState::Off);
        QVERIFY(net.pumpUntil([&] { return net.console.count(kLine + "Advertising event stopped, trying to reset mode") == 1; }));
        QCOMPARE(net.calls("POST", "/v1/events/admin/pause"), 1);
        QCOMPARE(net.console.count(kLine + "Bluetooth is off. Disabling event"), 1);
        QCOMPARE(net.console.count(kLine + "Stopping event 1234"), 1);
        QCOMPARE(toString(net.service->state.mode), toString(QrvNetworkMode::offline));
        // Going offline also clears the event id and its rolling key.
        QVERIFY(!net.service->state.eventId && !net.service->state.eventRollingKey);
    }

    void bluetoothOffAndOnInProximity()
    {
        Net net;
        net.proximity();
        // Proximity advertises the token with no advertising parameters, unlike an event.
        QCOMPARE(net.radio->currentAdvertisement()->data.serviceUuid, std::optional<QString>(kToken));
        QVERIFY(!net.radio->currentAdvertisement()->parameters);

        net.radio->setAdapterState(BleAdapterState::Off);
        QVERIFY(net.pumpUntil([&] { return net.service->state.mode == QrvNetworkMode::offline; }, 200ms));
        QCOMPARE(toString(net.published.last()), toString(QrvNetworkMode::offline));
        QVERIFY(net.service->periodicTimer);
        // The next tick finds Bluetooth off, logs it, stops proximity and drops the periodic
        // timer.
        net.pump(10s);
        QCOMPARE(net.console.count(kLine + "Scanning for devices not possible. Bluetooth is off or unauthorized"), 1);
        QCOMPARE(net.console.count(kLine + "Stopping proximity"), 1);
        QVERIFY(!net.service->periodicTimer);

        net.published.clear();
        // With the adapter on again, the service publishes unknown first and then proximity, with
        // the same token.
        net.radio->setAdapterState(BleAdapterState::On);
        QVERIFY(net.pumpUntil([&] { return net.console.count(kLine + "Proximity mode activated") == 2; }));
        QCOMPARE(toString(net.published.first()), toString(QrvNetworkMode::unknown));
        QCOMPARE(toString(net.published.last()), toString(QrvNetworkMode::proximity));
        QCOMPARE(net.radio->currentAdvertisement()->data.serviceUuid, std::optional<QString>(kToken));
    }

    void proximityStartScansAtTheFirstTick()
    {
        Net net;
        net.proximity();
        // The attempt at activation is refused, and the first scan comes at the 10 s tick: nothing
        // after 9 s, one 6000 ms scan after one more second.
        QCOMPARE(net.console.count(kLine + "Scanning for devices not possible. QRV Network is disabled"), 1);
        QVERIFY(net.service->periodicTimer && net.service->periodicTimer->isActive());
        QVERIFY(net.radio->scans().isEmpty());
        net.pump(9s);
        QVERIFY(net.radio->scans().isEmpty());
        net.pump(1s);
        QCOMPARE(net.radio->scans(), QList<std::chrono::milliseconds>{6000ms});
    }

    void proximityTokenFetchRefused()
    {
        Net net;
        // A refused key leaves nothing on the air, no periodic timer and the mode still unknown.
        net.tokenStatus = 500;
        net.create();
        QVERIFY(net.pumpUntil([&] { return net.calls("GET", "/v1/proximity/get-key") == 1; }));
        net.pump(500ms);
        QVERIFY(!net.radio->currentAdvertisement());
        QVERIFY(!net.service->periodicTimer);
        QCOMPARE(toString(net.service->state.mode), toString(QrvNetworkMode::unknown));
    }

    void proximityScan_data()
    {
        QTest::addColumn<QList<QStringList>>("devices");
        QTest::addColumn<int>("checks");
        QTest::addColumn<bool>("found");
        // Two devices whose UUIDs are taken as keys, one with an extra service, give two checks
        // and a find. An empty radio gives none, and so does a device advertising an event UUID.
        QTest::newRow("two tokens") << QList<QStringList>{{"69696901-0000-4000-8000-000000000001"},
                                                          {"180f", "69696902-0000-4000-8000-000000000002"}}
                                    << 2 << true;
        QTest::newRow("nobody") << QList<QStringList>{} << 0 << false;
        QTest::newRow("an event nearby") << QList<QStringList>{{"68680000-0000-04d2-0123-456789abcdef"}} << 0 << false;
    }
    void proximityScan()
    {
        QFETCH(QList<QStringList>, devices);
        QFETCH(int, checks);
        QFETCH(bool, found);
        Net net;
        for (int i = 0; i < devices.size(); ++i)
            net.placeDevice(QStringLiteral("dev-%1").arg(i), devices[i]);
        net.proximity();
        net.published.clear();
        // The 10 s pump reaches the tick that starts a scan; its result line comes within the next
        // 7 s.
        net.pump(10s);
        QVERIFY(net.pumpUntil([&] { return net.console.countStartingWith(kLine + "Found someone using QRV: ") == 1; }, 7s));
        QCOMPARE(net.console.count(kLine + QStringLiteral("Found %1 devices").arg(devices.size())), 1);
        QCOMPARE(net.calls("POST", "/v1/proximity/check-key"), checks);
        QCOMPARE(net.console.count(kLine + "Found someone using QRV: " + (found ? "true" : "false")), 1);
        // A find publishes exactly one update, the one that sets lastNearbySeenAt.
        QCOMPARE(net.published.size(), found ? 1 : 0);
        QCOMPARE(bool(net.service->state.lastNearbySeenAt), found);
        int serviceLines = 0;
        for (const QStringList &uuids : devices)
            serviceLines += int(uuids.size());
        // One line per advertised UUID over all devices: the two-device row gives 1 + 2 = 3.
        QCOMPARE(net.console.countStartingWith(kLine + "Found service: "), serviceLines);
        QCOMPARE(net.console.countStartingWith(kLine + "Found event: "), 0);
        if (checks) {
            const auto &check = *std::find_if(net.http->calls.begin(), net.http->calls.end(),
                                              [](const auto &c) { return c.path == u"/v1/proximity/check-key"; });
            // The first check carries the first device's key.
            QCOMPARE(std::get<Json>(check.body), (Json{{"proximity_key", "69696901-0000-4000-8000-000000000001"}}));
        }
    }

    void scanThatNeverEndsSkipsLaterTicks()
    {
        Net net;
        // Scans then stay in progress after their time is up, so the first scan never ends.
        net.radio->setScansEndOnTimeout(false);
        net.proximity();
        net.pump(10s);
        QCOMPARE(net.radio->scans().size(), 1);
        net.pump(10s);
        // The second tick finds the first scan still running, skips and starts no other scan.
        QCOMPARE(net.console.count(kLine + "Previous task still running, skipping this iteration"), 1);
        QCOMPARE(net.radio->scans().size(), 1);
    }

    void sync_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("newKey");
        QTest::addColumn<bool>("adminPresent");
        QTest::addColumn<bool>("paused");
        // Status 3 makes the tick pause the event. With 4 the rolling key is refreshed: a new key
        // is logged and stored. A participation goes out only when the staff member is present.
        QTest::newRow("status 3") << 3 << kKey << true << true;
        QTest::newRow("same key") << 4 << kKey << true << false;
        QTest::newRow("new key") << 4 << QStringLiteral("fedcba9876543210") << true << false;
        QTest::newRow("staff absent") << 4 << kKey << false << false;
    }
    void sync()
    {
        QFETCH(int, status);
        QFETCH(QString, newKey);
        QFETCH(bool, adminPresent);
        QFETCH(bool, paused);
        Net net;
        net.startedEvent(adminPresent);
        net.eventStatus = status;
        net.rollingKey = newKey;
        const int participations = net.calls("POST", "/v1/events/participate");
        net.pump(10s);
        // The start's own run and the tick each log the lifecycle once.
        QCOMPARE(net.console.count(QStringLiteral("Current lifecycle: resumed")), 2);
        QCOMPARE(net.calls("POST", "/v1/events/admin/pause"), paused ? 1 : 0);
        if (paused) {
            QVERIFY(!net.radio->currentAdvertisement());
            QCOMPARE(toString(net.service->state.mode), toString(QrvNetworkMode::offline));
            return;
        }
        QCOMPARE(net.console.count(kLine + "Event rolling key changed. Updating..."), newKey == kKey ? 0 : 1);
        QCOMPARE(net.service->state.eventRollingKey, std::optional<QString>(newKey));
        QCOMPARE(net.calls("POST", "/v1/events/participate") - participations, adminPresent ? 1 : 0);
        if (adminPresent) {
            // The last request is the participation, carrying the event id and the key the sync
            // just read.
            QCOMPARE(std::get<Json>(net.http->calls.back().body),
                     (Json{{"event_id", 1234}, {"key", newKey.toStdString()}}));
        }
    }

    void syncWhilePausedSendsNothing()
    {
        Net net;
        net.startedEvent();
        // With the lifecycle reported as paused, the tick logs it and skips the event read; the
        // mode stays eventAdmin.
        net.service->lifecycleState = [] { return tk::AppLifecycleState::Paused; };
        const int syncs = net.calls("GET", "/v1/events/1234");
        net.pump(10s);
        QCOMPARE(net.console.count(QStringLiteral("Current lifecycle: paused")), 1);
        QCOMPARE(net.calls("GET", "/v1/events/1234"), syncs);
        QCOMPARE(toString(net.service->state.mode), toString(QrvNetworkMode::eventAdmin));
    }

    void startRefused_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("text");
        // A 409 carrying EVENT_ALREADY_ONLINE surfaces as that exception text; any other refusal
        // must read differently.
        QTest::newRow("already online") << 409 << QByteArray("EVENT_ALREADY_ONLINE")
                                        << QStringLiteral("Exception: EVENT_ALREADY_ONLINE");
        QTest::newRow("failed") << 500 << QByteArray("SERVER_ERROR") << QString();
    }
    void startRefused()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, code);
        QFETCH(QString, text);
        Net net;
        net.play = [status, code]() -> HttpResponse {
            throw FakeHttpService::refusal(status, Json{{"error", {{"code", code.toStdString()}}}});
        };
        net.create();
        const auto outcome = net.run(net.service->startEvent(1234, true));
        QVERIFY(outcome->error);
        if (!text.isEmpty())
            QCOMPARE(textOf(outcome->error), text);
        else
            QVERIFY(textOf(outcome->error) != QStringLiteral("Exception: EVENT_ALREADY_ONLINE"));
        // After a refused start the service goes offline, clears the event and advertises nothing.
        QVERIFY(net.pumpUntil([&] { return net.console.count(kLine + "setting offline mode") == 1; }));
        QCOMPARE(toString(net.service->state.mode), toString(QrvNetworkMode::offline));
        QVERIFY(!net.service->state.eventId && !net.service->state.eventRollingKey);
        QVERIFY(!net.radio->currentAdvertisement());
    }

    // The service goes away in the middle of a start: the caller sees a failure, not a success.
    void startCutShortIsAFailure_data()
    {
        QTest::addColumn<bool>("duringTheBackEndStart"); // else while the advertisement settles
        QTest::newRow("during the back-end start") << true;
        QTest::newRow("while the advertisement settles") << false;
    }
    void startCutShortIsAFailure()
    {
        QFETCH(bool, duringTheBackEndStart);
        Net net;
        if (duringTheBackEndStart) {
            QVERIFY(net.useDevBackEnd());
            devserver::ScriptedAnswer late;
            late.method = "POST";
            late.path = QStringLiteral("/v1/events/admin/play");
            late.reply = devserver::DevReply::json(200, Json::object());
            // Held for 1 s of the manual clock, so the start is still waiting when the service is
            // reset.
            late.delay = 1s;
            net.live.server->script(late);
        }
        net.create();
        auto outcome = std::make_shared<Outcome>();
        runInto(net.service->startEvent(201, true), outcome);
        if (duringTheBackEndStart)
            QVERIFY(net.pumpUntil([&] { return net.live.server->requestsTo(QStringLiteral("/v1/events/admin/play")).size() == 1; }));
        else
            QVERIFY(net.pumpUntil([&] { return net.console.count(kLine + "Event started successfully from backend") == 1; }));
        // Still pending when the service goes; its coroutine must then finish with an error within
        // 3 s of pumping.
        QVERIFY(!outcome->done);
        net.service.reset();
        QVERIFY(net.pumpUntil([&] { return outcome->done; }, 3s));
        QVERIFY(outcome->error);
        QVERIFY(textOf(outcome->error) != QStringLiteral("Exception: EVENT_ALREADY_ONLINE"));
    }

    void startRefusesBadInput_data()
    {
        QTest::addColumn<qint64>("eventId");
        QTest::addColumn<QString>("key");
        QTest::newRow("negative id") << qint64(-5) << kKey;
        QTest::newRow("id too large") << qint64(1) << kKey; // replaced below
        QTest::newRow("short key") << qint64(7) << QStringLiteral("abc");
    }
    void startRefusesBadInput()
    {
        QFETCH(qint64, eventId);
        QFETCH(QString, key);
        // The row's id is replaced here by kMaxEventId + 1, one past the largest id allowed.
        if (QByteArray(QTest::currentDataTag()) == "id too large")
            eventId = QrvNetworkService::kMaxEventId + 1;
        Net net;
        net.rollingKey = key;
        net.radio->setAdapterState(BleAdapterState::Off); // no proximity in the way
        net.create();
        const auto outcome = net.run(net.service->startEvent(eventId, true));
        QVERIFY(outcome->error);
        // Bad input is refused before any play request or advertisement.
        QCOMPARE(net.calls("POST", "/v1/events/admin/play"), 0);
        QVERIFY(net.radio->advertisements().isEmpty());
    }

    void stopWithoutEvent()
    {
        Net net;
        net.radio->setAdapterState(BleAdapterState::Off);
        net.create();
        // With no event, stop returns false, logs the id as null, sends no pause and leaves the
        // service offline.
        const auto outcome = net.run(net.service->stopEvent());
        QVERIFY(outcome->done && !outcome->error);
        QCOMPARE(outcome->value, std::optional<bool>(false));
        QCOMPARE(net.console.count(kLine + "Stopping event null"), 1);
        QCOMPARE(net.console.count(kLine + "Failed to pause event from backend (no event id or network error)"), 1);
        QCOMPARE(net.calls("POST", "/v1/events/admin/pause"), 0);
        QCOMPARE(toString(net.service->state.mode), toString(QrvNetworkMode::offline));
    }

    // The whole life of an online event against the development back end over loopback.
    void eventLifeThroughTheDevelopmentBackEnd()
    {
        Net net;
        QVERIFY(net.useDevBackEnd());
        net.create();
        const auto started = net.run(net.service->startEvent(201, true));
        QVERIFY2(started->done && !started->error, started->error ? qPrintable(textOf(started->error)) : "");
        const devserver::BackEnd::Event &served = net.backEndEvent(201);
        QCOMPARE(served.status(), 4);
        // The back end records the playing device as the installation identifier held in storage.
        QCOMPARE(served.playingDevice.toStdString(), net.storage->values.at("deviceInstallationUuidKey").get<std::string>());
        // The advertised UUID is built from the rolling key the back end itself holds for that
        // event.
        QCOMPARE(net.radio->currentAdvertisement()->data.serviceUuid,
                 std::optional<QString>(QrvNetworkService::serviceUuidForEvent(
                     201, net.backEndServer().rollingKey(served))));

        // A tick reads the served again and registers the staff member with the advertised key.
        net.pump(10s);
        // The run at the start may already register the staff member when its own requests take
        // long enough for the start to have stored the presence (a loaded machine).
        QVERIFY(net.pumpUntil([&] { return net.console.count(kLine + "Admin participation update successful") >= 1; }));
        // The back end keeps participations by the uid signed in through useDevBackEnd.
        QVERIFY(served.participations.count(QStringLiteral("staff-giulia")));
        QCOMPARE(toString(net.service->state.mode), toString(QrvNetworkMode::eventAdmin));

        const auto stopped = net.run(net.service->stopEvent());
        QVERIFY(stopped->done && !stopped->error);
        QCOMPARE(stopped->value, std::optional<bool>(true));
        QCOMPARE(served.status(), 0);
        QVERIFY(!net.radio->currentAdvertisement());
        QCOMPARE(toString(net.service->state.mode), toString(QrvNetworkMode::offline));
    }

    void eventOnlineOnAnotherConsoleThroughTheDevelopmentBackEnd()
    {
        Net net;
        QVERIFY(net.useDevBackEnd());
        devserver::BackEnd::Event &served = net.backEndEvent(201);
        // Already online and owned by another device: the start must fail with
        // EVENT_ALREADY_ONLINE and leave the owner as it was.
        served.data["status"] = 4;
        served.playingDevice = QStringLiteral("another-console");
        net.create();
        const auto outcome = net.run(net.service->startEvent(201, true));
        QVERIFY(outcome->error);
        QCOMPARE(textOf(outcome->error), QStringLiteral("Exception: EVENT_ALREADY_ONLINE"));
        QVERIFY(net.pumpUntil([&] { return net.console.count(kLine + "setting offline mode") == 1; }));
        QVERIFY(!net.radio->currentAdvertisement());
        QCOMPARE(served.playingDevice, QStringLiteral("another-console"));
    }

    void proximityThroughTheDevelopmentBackEnd()
    {
        Net net;
        QVERIFY(net.useDevBackEnd());
        const QString nearby = QStringLiteral("69696902-7a97-427a-8171-051211072231"); // another member's key
        net.placeDevice(QStringLiteral("phone"), {nearby});
        net.proximity();
        // This token is the one the development back end issues to the signed-in member.
        QCOMPARE(net.radio->currentAdvertisement()->data.serviceUuid,
                 std::optional<QString>(QStringLiteral("69696901-3c6d-44da-81a6-6564b8a1abcd")));
        net.published.clear();
        net.pump(10s);
        QVERIFY(net.pumpUntil([&] { return net.console.count(kLine + "Found someone using QRV: true") == 1; }, 7s));
        // Exactly one check went out, carrying the nearby device's key.
        const auto checks = net.live.server->requestsTo(QStringLiteral("/v1/proximity/check-key"));
        QCOMPARE(checks.size(), size_t(1));
        QCOMPARE(nlohmann::json::parse(checks[0].body.toStdString()), (Json{{"proximity_key", nearby.toStdString()}}));
        QCOMPARE(net.published.size(), 1);
    }

    // A refused pause through the development back end: the advertising stops all the same and the
    // caller hears of the refusal. The back end still holds the event online, as this
    // installation's; the pause of that event from here goes to the back end alone (nothing of it
    // is on the air any more).
    void refusedPauseThroughTheDevelopmentBackEnd()
    {
        Net net;
        QVERIFY(net.useDevBackEnd());
        net.create();
        QVERIFY(!net.run(net.service->startEvent(201, true))->error);
        const QString pause = QStringLiteral("/v1/events/admin/pause");
        net.live.server->answer("POST", pause, 500, Json::object(), 0);
        const auto refused = net.run(net.service->stopEvent());
        QCOMPARE(refused->value, std::optional<bool>(false));
        const devserver::BackEnd::Event &served = net.backEndEvent(201);
        QCOMPARE(served.status(), 4);
        // The back end names this installation as the event's last admin device.
        QCOMPARE(served.data.value("last_admin_device_uuid", Json()),
                 net.storage->values.at("deviceInstallationUuidKey"));
        QVERIFY(!net.radio->currentAdvertisement());
        QCOMPARE(toString(net.notifier->state().mode), toString(QrvNetworkMode::offline));
        QVERIFY(!net.service->hasEvent());
        QVERIFY(!net.service->periodicTimer);

        net.live.server->server()->clearScripts();
        const qsizetype stops = net.console.count(kLine + "Stopping advertising event");
        // With the scripts cleared, the pause succeeds. Nothing was on the air, so no
        // advertising-stop line is added, and two pause requests reached the back end in all.
        const auto again = net.run(net.service->stopEvent(201));
        QCOMPARE(again->value, std::optional<bool>(true));
        QCOMPARE(served.status(), 0);
        QCOMPARE(net.console.count(kLine + "Stopping event 201"), 2);
        QCOMPARE(net.console.count(kLine + "Stopping advertising event"), stops);
        QCOMPARE(net.live.server->requestsTo(pause).size(), size_t(2));
    }

    // The pause of the event on show: the one this console runs goes off the air as well; another
    // one only on the back end, the running event left as it is.
    void stopTheEventOnShow()
    {
        Net net;
        net.startedEvent();
        // Pausing another event goes to the back end only, and 1234 keeps advertising.
        const auto other = net.run(net.service->stopEvent(777));
        QCOMPARE(other->value, std::optional<bool>(true));
        QCOMPARE(net.calls("POST", "/v1/events/admin/pause"), 1);
        QVERIFY(net.radio->currentAdvertisement());
        QCOMPARE(toString(net.service->state.mode), toString(QrvNetworkMode::eventAdmin));
        const auto own = net.run(net.service->stopEvent(1234));
        QCOMPARE(own->value, std::optional<bool>(true));
        QCOMPARE(net.calls("POST", "/v1/events/admin/pause"), 2);
        QVERIFY(!net.radio->currentAdvertisement());
        QCOMPARE(toString(net.service->state.mode), toString(QrvNetworkMode::offline));
    }

    // The back end starts the event and the advertiser does not take it: the start fails as a
    // whole. The event is paused again on the back end, nothing stays on the air, the service ends
    // offline (not back to proximity) and no keep-alive runs. Should that pause be refused too, the
    // event stays online on the back end as this installation's.
    void advertisingRefusedUndoesTheStart_data()
    {
        QTest::addColumn<int>("pauseStatus");
        QTest::newRow("paused again") << 200;
        QTest::newRow("pause refused too") << 500;
    }
    void advertisingRefusedUndoesTheStart()
    {
        QFETCH(int, pauseStatus);
        Net net;
        QVERIFY(net.useDevBackEnd());
        net.create();
        // Proximity on the air first (its token comes over loopback, in real time).
        QVERIFY(net.pumpUntil([&] { return bool(net.radio->currentAdvertisement()); }, 200ms));
        const QString pause = QStringLiteral("/v1/events/admin/pause");
        if (pauseStatus != 200)
            net.live.server->answer("POST", pause, pauseStatus, Json::object(), 0);
        net.radio->setAdvertiserFailure(
            ble::RadioError{QStringLiteral("advertise-failed"), QStringLiteral("busy"), {}});
        const auto outcome = net.run(net.service->startEvent(201, true));
        QVERIFY(outcome->done && outcome->error);
        QVERIFY(textOf(outcome->error) != QStringLiteral("Exception: EVENT_ALREADY_ONLINE"));
        // One pause request is the undo. The event's status is 0 if the back end accepted it and
        // still 4 if it refused.
        QCOMPARE(net.live.server->requestsTo(pause).size(), size_t(1));
        QCOMPARE(net.backEndEvent(201).status(), pauseStatus == 200 ? 0 : 4);
        QVERIFY(!net.radio->currentAdvertisement());
        QVERIFY(!net.service->hasEvent());
        QVERIFY(!net.service->periodicTimer);
        QCOMPARE(toString(net.notifier->state().mode), toString(QrvNetworkMode::offline));
        const QString participate = QStringLiteral("/v1/events/participate");
        // 15 s spans at least one tick, so a keep-alive left running would send a participation.
        net.pump(15s);
        QVERIFY(net.live.server->requestsTo(participate).empty());
        QVERIFY(!net.radio->currentAdvertisement());
    }

    // What a sign-out ends: the running event (paused while the token works, or without a word
    // when the member is gone already), an event whose start is still waiting for the back end
    // (once the start is over); a refused pause is told of; with nothing running it sends nothing.
    void endForSignOut_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("pauseOnBackEnd");
        QTest::addColumn<int>("pauses");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("end");
        using End = QrvNetworkService::SignOutEnd;
        // Columns: what runs, whether the pause goes to the back end, pauses expected, event
        // status after, and the end reported. A member already gone gets no pause, so the event
        // stays at 4 and the end is stoppedOnly.
        QTest::newRow("event, member signed in") << QStringLiteral("event") << true << 1 << 0 << int(End::paused);
        QTest::newRow("event, member gone") << QStringLiteral("event") << false << 0 << 4 << int(End::stoppedOnly);
        QTest::newRow("start waiting for the back end")
            << QStringLiteral("starting") << true << 1 << 0 << int(End::paused);
        QTest::newRow("pause refused") << QStringLiteral("refused") << true << 1 << 4 << int(End::pauseRefused);
        QTest::newRow("nothing") << QStringLiteral("nothing") << true << 0 << 0 << int(End::none);
    }
    void endForSignOut()
    {
        QFETCH(QString, running);
        QFETCH(bool, pauseOnBackEnd);
        QFETCH(int, pauses);
        QFETCH(int, status);
        QFETCH(int, end);
        Net net;
        QVERIFY(net.useDevBackEnd());
        net.create();
        const QString pause = QStringLiteral("/v1/events/admin/pause");
        std::shared_ptr<Outcome> start;
        if (running == u"event") {
            QVERIFY(!net.run(net.service->startEvent(201, true))->error);
        } else if (running == u"starting") {
            // The rolling key comes late; the back end then starts the event.
            devserver::ScriptedAnswer late;
            late.method = "GET";
            late.path = QStringLiteral("/v1/events/admin/get-rolling-key");
            late.reply = devserver::DevReply::json(200, {{"data", {{"key", kKey.toStdString()}}}});
            // The key waits 2 s of the manual clock, so the sign-out comes while the start is
            // midway.
            late.delay = 2s;
            net.live.server->script(late);
            start = std::make_shared<Outcome>();
            runInto(net.service->startEvent(201, true), start);
            // The key request reaching the server proves the start is now waiting on it.
            QVERIFY(net.pumpUntil([&] { return !net.live.server->requestsTo(late.path).empty(); }, 500ms));
        } else if (running == u"refused") {
            QVERIFY(!net.run(net.service->startEvent(201, true))->error);
            // Every pause from here on is answered with 500.
            net.live.server->answer("POST", pause, 500, Json::object());
        }
        auto ended = std::make_shared<std::optional<QrvNetworkService::SignOutEnd>>();
        // A lambda that captures nothing, called at once. Its parameters are copied into the
        // coroutine frame, so task and result stay alive after the temporary lambda is gone.
        [](QCoro::Task<QrvNetworkService::SignOutEnd> task,
           std::shared_ptr<std::optional<QrvNetworkService::SignOutEnd>> into) -> QCoro::Task<> {
            const QrvNetworkService::SignOutEnd value = co_await std::move(task);
            *into = value;
        }(net.service->endEventForSignOut(pauseOnBackEnd), ended);
        QVERIFY(net.pumpUntil([&] { return ended->has_value(); }, 5s));
        QCOMPARE(int(**ended), end);
        // The start that was waiting ends without an error once the sign-out has ended it.
        if (start)
            QVERIFY(start->done && !start->error);
        const QString participate = QStringLiteral("/v1/events/participate");
        const size_t participations = net.live.server->requestsTo(participate).size();
        net.pump(15s); // a keep-alive left behind would take part meanwhile
        QCOMPARE(net.live.server->requestsTo(participate).size(), participations);
        QCOMPARE(int(net.live.server->requestsTo(pause).size()), pauses);
        QCOMPARE(net.backEndEvent(201).status(), status);
        QVERIFY(!net.service->hasEvent());
        if (running == u"nothing") {
            // Proximity is the console's own, not the member's: it goes on.
            QCOMPARE(toString(net.notifier->state().mode), toString(QrvNetworkMode::proximity));
            return;
        }
        QVERIFY(!net.radio->currentAdvertisement());
        QVERIFY(!net.service->periodicTimer);
        QCOMPARE(toString(net.notifier->state().mode), toString(QrvNetworkMode::offline));
    }

    // The service goes away while one of its operations waits (for the radio, the clock or the
    // back end). The callers hear of it at once, and once the awaited answers have come nothing
    // reaches the gone service: no line, no request, nothing left on the air, no scan running.
    void teardownMidOperation_data()
    {
        QTest::addColumn<QString>("waiting");
        QTest::newRow("event advertisement waiting for the radio") << QStringLiteral("radio");
        QTest::newRow("settle step waiting for the clock") << QStringLiteral("settle");
        QTest::newRow("keep-alive waiting for the back end") << QStringLiteral("keep-alive");
        QTest::newRow("keep-alive waiting for the back end, the start's own run having sent one")
            << QStringLiteral("second keep-alive");
        QTest::newRow("stop waiting for the back end") << QStringLiteral("stop");
        QTest::newRow("scan in progress") << QStringLiteral("scan");
        QTest::newRow("proximity token waiting for the back end") << QStringLiteral("token");
    }
    void teardownMidOperation()
    {
        QFETCH(QString, waiting);
        Net net;
        // Only these rows wait on the development back end; the others use the fake.
        const bool live = waiting.endsWith(u"keep-alive") || waiting == u"stop" || waiting == u"token";
        if (live)
            QVERIFY(net.useDevBackEnd());
        // On the manual clock: by default it comes with the pumping after the teardown.
        const auto lateAnswer = [&](const QByteArray &method, const QString &path, const Json &body = Json::object(),
                                    std::chrono::milliseconds delay = 5s) {
            devserver::ScriptedAnswer late;
            late.method = method;
            late.path = path;
            late.reply = devserver::DevReply::json(200, body);
            late.delay = delay;
            net.live.server->script(late);
        };
        // Turns of the event loop, one at a time, with the clock standing still, until `done`. What
        // it waits for needs real time alone (loopback answers), however long a loaded machine
        // takes to deliver them: the bound only keeps a broken run from hanging.
        const auto turnUntil = [&](auto done) {
            QElapsedTimer real;
            real.start();
            while (!done() && real.elapsed() < 60000) {
                QCoreApplication::processEvents();
                if (live)
                    QTest::qWait(1);
            }
            return done();
        };
        std::shared_ptr<Outcome> outcome;
        // The radio row waits until the advertising line is out and the radio has not answered
        // yet. The settle row waits for the periodic timer, which marks the start of the settle
        // step.
        if (waiting == u"radio" || waiting == u"settle") {
            net.create();
            outcome = std::make_shared<Outcome>();
            runInto(net.service->startEvent(1234, true), outcome);
            if (waiting == u"radio")
                QVERIFY(turnUntil([&] { return net.console.countStartingWith(kLine + "Advertising event 1234") == 1; }));
            else
                QVERIFY(turnUntil([&] { return net.service->periodicTimer != nullptr; })); // the settle step begins
        } else if (waiting.endsWith(u"keep-alive")) {
            const QString participate = QStringLiteral("/v1/events/participate");
            if (waiting == u"second keep-alive") {
                // The start's own run of the periodic task has the event late (on the clock), so
                // its keep-alive step comes after the start has noted the member present.
                Json event = fixtures::patched(fixtures::eventObject(), "id", "201");
                event = fixtures::patched(event, "status", "4");
                lateAnswer("GET", QStringLiteral("/v1/events/201"), fixtures::oneEventAnswer(event), 300ms);
            }
            net.create();
            QVERIFY(net.run(net.service->startEvent(201, true))->done);
            // The start's own run sends a keep-alive only when the member was noted present by the
            // time it got there. The one held back is the next, the tick's, once that run has ended.
            QVERIFY(net.pumpUntil([&] { return !net.service->isTaskRunning; }));
            const size_t sent = net.live.server->requestsTo(participate).size();
            if (waiting == u"second keep-alive")
                QCOMPARE(sent, size_t(1));
            // Holds the next participation for 5 s of the manual clock.
            lateAnswer("POST", participate);
            // The 10 s tick starts a new run of the periodic task.
            QVERIFY(net.pumpUntil([&] { return net.service->isTaskRunning; }, 10s)); // the tick
            // The event's check and its rolling key go over loopback before the keep-alive.
            QVERIFY(turnUntil([&] { return net.live.server->requestsTo(participate).size() == sent + 1; }));
        } else if (waiting == u"stop") {
            net.create();
            QVERIFY(!net.run(net.service->startEvent(201, true))->error);
            // The start's own run of the periodic task ends first: a request of it still on its way
            // over loopback would reach the back end only after the count below.
            QVERIFY(net.pumpUntil([&] { return !net.service->isTaskRunning; }));
            lateAnswer("POST", QStringLiteral("/v1/events/admin/pause"));
            outcome = std::make_shared<Outcome>();
            runInto(net.service->stopEvent(), outcome);
            // The pause has reached the back end, and its answer is held back.
            QVERIFY(turnUntil([&] { return net.live.server->requestsTo(QStringLiteral("/v1/events/admin/pause")).size() == 1; }));
        } else if (waiting == u"scan") {
            net.radio->setScansEndOnTimeout(false);
            net.proximity();
            net.pump(10s);
            QVERIFY(net.radio->isScanning());
        } else {
            // Holds the key request; create then starts proximity, which asks for that key.
            lateAnswer("GET", QStringLiteral("/v1/proximity/get-key"));
            net.create();
            QVERIFY(turnUntil([&] { return net.live.server->requestsTo(QStringLiteral("/v1/proximity/get-key")).size() == 1; }));
        }
        // Every operation that was started must still be waiting at this point.
        if (outcome)
            QVERIFY(!outcome->done);

        // Lines and requests are counted before the teardown; afterwards neither count may grow.
        const qsizetype lines = net.console.countStartingWith(kLine);
        const size_t requests = live ? net.live.server->requests().size() : net.http->calls.size();
        net.service.reset();
        if (outcome) {
            // Resumed by the teardown itself, not by whatever answers later.
            QVERIFY(outcome->done);
            // Ended by the teardown, a stop completes without an error, while a start ends with an
            // error that is not EVENT_ALREADY_ONLINE.
            if (waiting == u"stop")
                QVERIFY(!outcome->error); // a stop never fails
            else
                QVERIFY(outcome->error && textOf(outcome->error) != QStringLiteral("Exception: EVENT_ALREADY_ONLINE"));
        }
        net.pump(30s); // the late answers, the radio's answers, the settle delay and three ticks
        QCOMPARE(net.console.countStartingWith(kLine), lines);
        QCOMPARE(live ? net.live.server->requests().size() : net.http->calls.size(), requests);
        QVERIFY(!net.radio->currentAdvertisement());
        QVERIFY(!net.radio->isScanning());
    }

    void missingInstallationIdentifierSendsNothing()
    {
        Net net;
        // No installation identifier can be stored, so the start must fail with that message, send
        // no play request and advertise nothing.
        net.storage->failWrites = true;
        net.create();
        const auto outcome = net.run(net.service->startEvent(1234, true));
        QVERIFY(outcome->error);
        QCOMPARE(textOf(outcome->error), QStringLiteral("Failed to generate device installation uuid"));
        QCOMPARE(net.calls("POST", "/v1/events/admin/play"), 0);
        QVERIFY(net.radio->advertisements().isEmpty());
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestQrvNetworkService)
#include "tst_quorvin_network_service.moc"
