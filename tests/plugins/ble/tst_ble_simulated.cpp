/*
 * Drives both BLE plugins over a simulated radio through the app-side clients. It checks what
 * reaches the radio and what state and results flow back to the clients. Each test builds a
 * Fixture: a manual clock installed as the scoped clock, a messenger, one shared SimulatedRadio,
 * the two plugins bound to it, and the two clients that talk to them over the messenger. Time-outs
 * here depend on the manual clock, so they fire only when a test advances it. Failures are
 * injected through the radio's setters, and some tests invoke the raw method channel with
 * hand-built CBOR to get past the clients.
 */
#include "ble_test_support.h"

#include <ble_advertiser_plugin.h>
#include <ble_central_plugin.h>
#include <simulated_radio.h>

#include <tk/clock.h>
#include <tk/platform/ble_advertiser.h>
#include <tk/platform/ble_central.h>

#include <QCborArray>
#include <QCborMap>
#include <QtTest>

using namespace std::chrono_literals;
using tk::BleAdapterState;
using tk::BlePeripheralState;

namespace {

const QString kEventUuid = QStringLiteral("68680000-0000-04d2-0123-456789abcdef");
// Given in lower case; scan results are expected to carry it in this form even when the device
// advertised it in upper case.
const QString kToken = QStringLiteral("69696900-1111-2222-3333-444455556666");

// What an event start hands the advertiser.
tk::BleAdvertiseRequest eventAdvertisement()
{
    // Every optional field is filled, so comparing the radio's record against this request covers
    // the whole codec round trip.
    tk::BleAdvertiseRequest r;
    r.data.serviceUuid = kEventUuid;
    r.data.manufacturerId = 1234;
    r.data.manufacturerData = QByteArray::fromHex("010203040506");
    r.data.localName = QStringLiteral("QuorvinAdvertisement");
    r.settings.advertiseMode = tk::AdvertiseMode::LowLatency;
    r.settings.txPowerLevel = tk::AdvertiseTxPower::High;
    tk::AdvertiseSetParameters p;
    p.interval = 1600;
    p.txPowerLevel = 1;
    r.parameters = p;
    return r;
}

// Both plugins on one simulated radio, the app-side clients, and a manual clock.
struct Fixture {
    tk::ManualClock clock;
    // Declared after the clock and before the plugins, so the manual clock is installed before
    // they start and is removed only after they are destroyed (members are destroyed in reverse
    // order).
    tk::ScopedClock scopedClock{clock};
    tk::BinaryMessenger messenger;
    // Shared, so both plugins act on the same radio and a test can inspect and steer it.
    std::shared_ptr<ble::SimulatedRadio> radio = std::make_shared<ble::SimulatedRadio>();
    BleAdvertiserPlugin advertiserPlugin{messenger, radio};
    BleCentralPlugin centralPlugin{messenger, radio};
    // The clients come after the plugins, so the channels already have handlers when the clients
    // subscribe, and the clients are destroyed first.
    tk::BleAdvertiser advertiser{messenger};
    tk::BleCentral central{messenger};
};

} // namespace

class TestBleSimulated : public QObject {
    Q_OBJECT
private slots:
    void advertisingRecordsWhatWentOnTheAir()
    {
        Fixture f;
        QList<BlePeripheralState> states;
        auto sub = f.advertiser.listenState([&](BlePeripheralState s) { states << s; });
        // The listener first gets the current state, Idle, and gets it asynchronously, hence QTRY.
        QTRY_COMPARE(states, QList<BlePeripheralState>{BlePeripheralState::Idle});

        const tk::BleAdvertiseRequest event = eventAdvertisement();
        QCoro::waitFor(f.advertiser.startAdvertising(event.data, event.settings, event.parameters));
        QCOMPARE(f.radio->advertisements().size(), 1);
        QVERIFY(f.radio->advertisements().first() == event); // every field made it through the codec
        QVERIFY(QCoro::waitFor(f.advertiser.isAdvertising()));

        // A second start without parameters replaces the advertisement.
        tk::AdvertiseData proximity;
        proximity.serviceUuid = kToken;
        QCoro::waitFor(f.advertiser.startAdvertising(proximity, event.settings));
        QCOMPARE(f.radio->advertisements().size(), 2);
        QVERIFY(f.radio->currentAdvertisement()->data == proximity);
        // A start without parameters records none; the earlier start's parameters are not carried
        // over.
        QVERIFY(!f.radio->currentAdvertisement()->parameters);

        QCoro::waitFor(f.advertiser.stop());
        QVERIFY(!QCoro::waitFor(f.advertiser.isAdvertising()));
        // Only three states arrive because replacing a running advertisement does not emit a
        // second Advertising.
        QTRY_COMPARE(states, (QList<BlePeripheralState>{BlePeripheralState::Idle, BlePeripheralState::Advertising,
                                                        BlePeripheralState::Idle}));
        QCOMPARE(f.advertiser.state(), BlePeripheralState::Idle);
    }

    void failingAdvertiserReportsErrorState()
    {
        Fixture f;
        // The code given here is the one the client's exception reports.
        f.radio->setAdvertiserFailure(ble::RadioError{QStringLiteral("advertise-failed"), QStringLiteral("busy"), {}});
        QList<BlePeripheralState> states;
        auto sub = f.advertiser.listenState([&](BlePeripheralState s) { states << s; });
        const tk::BleAdvertiseRequest event = eventAdvertisement();
        QCOMPARE(QCoro::waitFor(failureCode(f.advertiser.startAdvertising(event.data, event.settings))),
                 QStringLiteral("advertise-failed"));
        QTRY_COMPARE(states.last(), BlePeripheralState::Error);
        // A refused start leaves no record on the radio.
        QVERIFY(f.radio->advertisements().isEmpty());
        QVERIFY(!QCoro::waitFor(f.advertiser.isAdvertising()));

        // Once the radio works again the next start succeeds.
        f.radio->setAdvertiserFailure(std::nullopt);
        // An empty code means the start succeeded.
        QCOMPARE(QCoro::waitFor(failureCode(f.advertiser.startAdvertising(event.data, event.settings))), QString());
        QTRY_COMPARE(states.last(), BlePeripheralState::Advertising);
    }

    void timeLimitedAdvertisementGoesOffTheAir_data()
    {
        QTest::addColumn<int>("settingsTimeoutMs");
        QTest::addColumn<int>("duration"); // 10 ms units; 0: not given
        QTest::addColumn<int>("limitMs");
        QTest::newRow("settings time-out") << 1500 << 0 << 1500;
        // A duration of 50 in 10 ms units is 500 ms, and this overrides the 1500 ms settings
        // time-out.
        QTest::newRow("set duration wins") << 1500 << 50 << 500;
    }

    void timeLimitedAdvertisementGoesOffTheAir()
    {
        QFETCH(int, settingsTimeoutMs);
        QFETCH(int, duration);
        QFETCH(int, limitMs);
        Fixture f;
        tk::BleAdvertiseRequest r = eventAdvertisement();
        r.settings.timeoutMs = settingsTimeoutMs;
        // eventAdvertisement always sets parameters, so the dereference is valid.
        r.parameters->duration = duration > 0 ? std::optional<qint64>(duration) : std::nullopt;
        QCoro::waitFor(f.advertiser.startAdvertising(r.data, r.settings, r.parameters));
        // One millisecond short of the limit, e.g. 499 ms, the advertisement must still be on the
        // air; the next millisecond takes it off.
        f.clock.advance(std::chrono::milliseconds(limitMs - 1));
        QVERIFY(QCoro::waitFor(f.advertiser.isAdvertising()));
        f.clock.advance(1ms);
        QVERIFY(!QCoro::waitFor(f.advertiser.isAdvertising()));
        // isAdvertising answers at once, but the state change reaches the client later.
        QTRY_COMPARE(f.advertiser.state(), BlePeripheralState::Idle);
    }

    void refusedStarts_data()
    {
        QTest::addColumn<int>("adapter");
        QTest::addColumn<QCborValue>("arguments");
        QTest::addColumn<QString>("code");
        // Each row alters one part of this valid request, so the refusal can only come from that
        // part.
        const QCborValue good = eventAdvertisement().toCbor();
        // Copies the valid arguments and overwrites one field inside advertiseData.
        auto withData = [&](const char *field, const QCborValue &value) {
            QCborMap args = good.toMap();
            QCborMap data = args.value(QStringLiteral("advertiseData")).toMap();
            data.insert(QString::fromLatin1(field), value);
            args.insert(QStringLiteral("advertiseData"), data);
            return QCborValue(args);
        };
        const int on = int(BleAdapterState::On);
        QTest::newRow("adapter off") << int(BleAdapterState::Off) << good << "bluetooth-off";
        // TurningOn is refused with the same code as Off.
        QTest::newRow("adapter turning on") << int(BleAdapterState::TurningOn) << good << "bluetooth-off";
        QTest::newRow("no adapter") << int(BleAdapterState::Unavailable) << good << "bluetooth-unavailable";
        QTest::newRow("unauthorized") << int(BleAdapterState::Unauthorized) << good << "bluetooth-unauthorized";
        QTest::newRow("not a map") << on << QCborValue(QStringLiteral("start")) << "invalid-arguments";
        QTest::newRow("rolling key not hex")
            << on << withData("serviceUuid", QStringLiteral("68680000-0000-04d2-0123-456789abcdeg")) << "invalid-arguments";
        QTest::newRow("short uuid group")
            << on << withData("serviceUuid", QStringLiteral("68680000-0000-04d2-0123-456789abcde")) << "invalid-arguments";
        // One above the largest 16-bit value, 65535.
        QTest::newRow("manufacturer id too big") << on << withData("manufacturerId", 65536) << "invalid-arguments";
        QTest::newRow("manufacturer data as text") << on << withData("manufacturerData", QStringLiteral("010203"))
                                                   << "invalid-arguments";
        QCborMap noSettings = good.toMap();
        // Replaces the whole settings map with one that holds only an unknown mode name.
        noSettings.insert(QStringLiteral("advertiseSettings"), QCborMap{{QStringLiteral("advertiseMode"),
                                                                          QStringLiteral("fastest")}});
        QTest::newRow("unknown mode") << on << QCborValue(noSettings) << "invalid-arguments";
        QCborMap badInterval = good.toMap();
        // The interval must be an integer, so 1.5 is refused.
        badInterval.insert(QStringLiteral("advertiseSetParameters"), QCborMap{{QStringLiteral("interval"), 1.5}});
        QTest::newRow("interval not an integer") << on << QCborValue(badInterval) << "invalid-arguments";
    }

    void refusedStarts()
    {
        QFETCH(int, adapter);
        QFETCH(QCborValue, arguments);
        QFETCH(QString, code);
        Fixture f;
        // Set before the call, so the adapter rows are refused for its state and not for their
        // arguments.
        f.radio->setAdapterState(BleAdapterState(adapter));
        // The raw channel sends the arguments as given, which the typed client could not.
        tk::MethodChannel channel(f.messenger, QString::fromLatin1(tk::ble_advertiser_protocol::kChannel));
        const tk::MethodResult result = QCoro::waitFor(channel.invokeMethod(QStringLiteral("start"), arguments));
        QVERIFY(result.isError());
        QCOMPARE(result.error().code, code);
        // Every refusal must also carry a message.
        QVERIFY(!result.error().message.isEmpty());
        QVERIFY(f.radio->advertisements().isEmpty());
    }

    void adapterChangesReachEveryListener()
    {
        Fixture f;
        QList<BleAdapterState> seen;
        auto sub = f.central.listenAdapterState([&](BleAdapterState s) { seen << s; });
        // The radio starts with the adapter on.
        QTRY_COMPARE(seen, QList<BleAdapterState>{BleAdapterState::On});

        const tk::BleAdvertiseRequest event = eventAdvertisement();
        QCoro::waitFor(f.advertiser.startAdvertising(event.data, event.settings));
        // The advertisement is running, so switching off must also affect the advertiser.
        f.radio->setAdapterState(BleAdapterState::Off);
        QTRY_COMPARE(seen, (QList<BleAdapterState>{BleAdapterState::On, BleAdapterState::Off}));
        QCOMPARE(f.central.adapterState(), BleAdapterState::Off);
        // Switching off takes the advertisement off the air.
        QTRY_COMPARE(f.advertiser.state(), BlePeripheralState::PoweredOff);
        QVERIFY(!QCoro::waitFor(f.advertiser.isAdvertising()));

        // A client that comes later, while the stream is held by the first, still learns the
        // current state, and its listener gets it first.
        tk::BleCentral late(f.messenger);
        QList<BleAdapterState> lateSeen;
        auto lateSub = late.listenAdapterState([&](BleAdapterState s) { lateSeen << s; });
        QTRY_COMPARE(lateSeen, QList<BleAdapterState>{BleAdapterState::Off});
        QCOMPARE(QCoro::waitFor(late.readAdapterState()), BleAdapterState::Off);

        f.radio->setAdapterState(BleAdapterState::On);
        QTRY_COMPARE(lateSeen.last(), BleAdapterState::On);
        QTRY_COMPARE(seen.last(), BleAdapterState::On);
        // Three changes (On, Off, On); the late client's subscription gave the first listener no
        // extra delivery.
        QCOMPARE(seen.size(), 3);
        // Advertising does not resume when power returns.
        QCOMPARE(f.advertiser.state(), BlePeripheralState::Idle);
    }

    void scanEndsAfterItsTimeoutWithTheLatestResults()
    {
        Fixture f;
        // dev-a is visible as soon as scanning starts and lists its service UUID in upper case.
        f.radio->placeDevice({QStringLiteral("dev-a"), QStringLiteral("Phone A"), -50, {kToken.toUpper()},
                              {{0x004c, QByteArray::fromHex("0215")}}, 0ms});
        // dev-b appears after two seconds, has no name, and lists one base-form UUID and one
        // string that is not a UUID.
        f.radio->placeDevice({QStringLiteral("dev-b"), {}, -80,
                              {QStringLiteral("0000180F-0000-1000-8000-00805F9B34FB"), QStringLiteral("not-a-uuid")},
                              {}, 2s});
        QList<int> sizes;
        auto sub = f.central.listenScanResults([&](const QList<tk::BleScanResult> &r) { sizes << int(r.size()); });
        // Taken before scanning so that the expected timeSeen values can be computed from it.
        const QDateTime start = f.clock.now();

        QCoro::waitFor(f.central.startScan({6s, {}}));
        QVERIFY(f.central.isScanning());
        // The radio records the requested scan duration.
        QCOMPARE(f.radio->scans(), QList<std::chrono::milliseconds>{6s});
        QTRY_COMPARE(f.central.lastScanResults().size(), 1);

        // This reaches dev-b's two-second delay.
        f.clock.advance(2s);
        QTRY_COMPARE(f.central.lastScanResults().size(), 2);
        // The same device seen again replaces its earlier result.
        f.radio->placeDevice({QStringLiteral("dev-a"), QStringLiteral("Phone A"), -40, {kToken}, {}, 1s});
        f.clock.advance(1s);
        QTRY_COMPARE(f.central.lastScanResults().first().rssi, -40);
        QVERIFY(f.central.isScanning());

        bool finished = false;
        // Taken before the clock reaches the time-out, so the end is not missed.
        auto waiting = f.central.scanFinished();
        // 2 s + 1 s + 3 s = 6 s, which is the scan's time-out.
        f.clock.advance(3s);
        finished = QCoro::waitFor(std::move(waiting));
        QVERIFY(finished);
        QVERIFY(!f.central.isScanning());

        const QList<tk::BleScanResult> results = f.central.lastScanResults();
        QCOMPARE(results.size(), 2);
        QCOMPARE(results[0].deviceId, QStringLiteral("dev-a"));
        // Upper case on the air becomes lower case in the result.
        QCOMPARE(results[0].serviceUuids, QStringList{kToken});
        // The replaced result carries the later sighting time, 3 s after the start.
        QCOMPARE(results[0].timeSeen, start.addSecs(3));
        QCOMPARE(results[1].name, QString());
        QCOMPARE(results[1].rssi, -80);
        // Lower case, the base form shortened, what is no UUID left out.
        QCOMPARE(results[1].serviceUuids, QStringList{QStringLiteral("180f")});
        QCOMPARE(results[1].timeSeen, start.addSecs(2));
        // Empty at the start, then one list per change.
        QCOMPARE(sizes, (QList<int>{0, 1, 2, 2}));

        // The next scan starts from an empty list.
        f.radio->removeDevice(QStringLiteral("dev-a"));
        f.radio->removeDevice(QStringLiteral("dev-b"));
        QCoro::waitFor(f.central.startScan({6s, {}}));
        QTRY_VERIFY(f.central.lastScanResults().isEmpty());
    }

    void scanFilteredByServices()
    {
        Fixture f;
        f.radio->placeDevice({QStringLiteral("token"), {}, -50, {kToken}, {}, 0ms});
        f.radio->placeDevice({QStringLiteral("battery"), {}, -50, {QStringLiteral("180f")}, {}, 0ms});
        // A full-form filter matches the device that advertises the short form, and the token
        // device is left out.
        QCoro::waitFor(f.central.startScan({6s, {QStringLiteral("0000180f-0000-1000-8000-00805f9b34fb")}}));
        QTRY_COMPARE(f.central.lastScanResults().size(), 1);
        QCOMPARE(f.central.lastScanResults().first().deviceId, QStringLiteral("battery"));

        tk::MethodChannel channel(f.messenger, QString::fromLatin1(tk::ble_central_protocol::kChannel));
        const auto bad = QCoro::waitFor(channel.invokeMethod(
            QStringLiteral("startScan"), QCborMap{{QStringLiteral("withServices"), QCborArray{QStringLiteral("x")}}}));
        QCOMPARE(bad.error().code, QStringLiteral("invalid-arguments"));
    }

    void neverEndingScanStaysScanningUntilStopped()
    {
        Fixture f;
        // The radio keeps scanning past the requested time-out.
        f.radio->setScansEndOnTimeout(false);
        QCoro::waitFor(f.central.startScan({6s, {}}));
        f.clock.advance(60s);
        // Lets any queued end-of-scan reach the client before the check.
        QCoreApplication::processEvents();
        QVERIFY(f.central.isScanning());
        // A round trip through the plugin, so any state update sent before it has arrived by the
        // second check.
        QVERIFY(QCoro::waitFor(f.central.readAdapterState()) == BleAdapterState::On);
        QVERIFY(f.central.isScanning());

        auto waiting = f.central.scanFinished();
        QCoro::waitFor(f.central.stopScan());
        QVERIFY(QCoro::waitFor(std::move(waiting)));
        QVERIFY(!f.central.isScanning());
        // Stopping leaves no timer behind on the manual clock.
        QCOMPARE(f.clock.pendingTimers(), 0);
    }

    void adapterOffEndsAndRefusesScans()
    {
        Fixture f;
        QCoro::waitFor(f.central.startScan({6s, {}}));
        // Taken before the adapter goes off, so it sees the scan end.
        auto waiting = f.central.scanFinished();
        f.radio->setAdapterState(BleAdapterState::Off);
        QVERIFY(QCoro::waitFor(std::move(waiting)));
        QVERIFY(!f.central.isScanning());
        // While the adapter is off, a new scan is refused with bluetooth-off.
        QCOMPARE(QCoro::waitFor(failureCode(f.central.startScan({6s, {}}))), QStringLiteral("bluetooth-off"));
        f.radio->setScanFailure(ble::RadioError{QStringLiteral("scan-failed"), QStringLiteral("busy"), {}});
        f.radio->setAdapterState(BleAdapterState::On);
        // With the adapter back on, the radio's own injected code reaches the client unchanged.
        QCOMPARE(QCoro::waitFor(failureCode(f.central.startScan({6s, {}}))), QStringLiteral("scan-failed"));
        QVERIFY(!f.central.isScanning());
    }

    void destroyedClientReleasesItsWaiters()
    {
        Fixture f;
        auto *central = new tk::BleCentral(f.messenger);
        // Empty options start a scan with default settings.
        QCoro::waitFor(central->startScan({}));
        QTRY_VERIFY(central->isScanning());
        auto waiting = central->scanFinished();
        delete central;
        // The waiter resolves false when its client is destroyed, instead of hanging.
        QVERIFY(!QCoro::waitFor(std::move(waiting)));
    }

    void registeredThroughTheEngineOnTheInstalledRadio()
    {
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        auto radio = std::make_shared<ble::SimulatedRadio>();
        // The installed radio is the one the plugins get when they register through the engine.
        ble::Radio::install(radio);
        {
            tk::Engine engine(nullptr);
            BleAdvertiserPlugin::registerWithRegistrar(engine.registrarForPlugin(QStringLiteral("BleAdvertiserPlugin")));
            BleCentralPlugin::registerWithRegistrar(engine.registrarForPlugin(QStringLiteral("BleCentralPlugin")));
            // Both plugins are registered under their own keys, in registration order.
            QCOMPARE(engine.pluginKeys(), (QStringList{QStringLiteral("BleAdvertiserPlugin"), QStringLiteral("BleCentralPlugin")}));
            tk::BleAdvertiser advertiser(engine.messenger());
            tk::BleCentral central(engine.messenger());
            tk::AdvertiseData data;
            data.serviceUuid = kToken;
            QCoro::waitFor(advertiser.startAdvertising(data, {}));
            QCOMPARE(radio->advertisements().size(), 1);
            radio->setAdapterState(BleAdapterState::Unauthorized);
            QTRY_COMPARE(central.adapterState(), BleAdapterState::Unauthorized);
            QTRY_COMPARE(advertiser.state(), BlePeripheralState::Unauthorized);
        }
        // Uninstalled after the engine's scope has ended, so the only owner left is the local
        // pointer.
        ble::Radio::install(nullptr);
        QCOMPARE(radio.use_count(), 1); // the plugins let go of it with the engine
    }
};

QTEST_GUILESS_MAIN(TestBleSimulated)
#include "tst_ble_simulated.moc"
