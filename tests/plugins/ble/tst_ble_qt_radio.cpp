/*
 * Runs the client and plugin stack over the real Qt radio and checks that, with no usable adapter,
 * every call quickly resolves with an error code instead of hanging. The test skips itself when
 * the adapter is on. Plugins and clients share one messenger, and the clients learn the adapter
 * state asynchronously. So the states are polled for up to a second before any call is made. Each
 * refused start is then checked to leave nothing running, and the stops after it must still
 * complete.
 */
#include "ble_test_support.h"

#include <ble_advertiser_plugin.h>
#include <ble_central_plugin.h>
#include <qt_radio.h>

#include <tk/platform/ble_advertiser.h>
#include <tk/platform/ble_central.h>

#include <QtTest>

using namespace std::chrono_literals;
using tk::BleAdapterState;

// The real Bluetooth stack on a machine without an adapter: everything must answer at once and
// fail with a code, never hang.
class TestBleQtRadio : public QObject {
    Q_OBJECT
private slots:
    void withoutAnAdapterEverythingFailsAtOnce()
    {
        auto radio = std::make_shared<ble::QtRadio>();
        // With an adapter that is on, the starts could succeed, so nothing here would be tested.
        if (radio->adapterState() == BleAdapterState::On)
            QSKIP("This machine has a working Bluetooth adapter");
        QVERIFY(radio->adapterState() == BleAdapterState::Unavailable || radio->adapterState() == BleAdapterState::Off);

        tk::BinaryMessenger messenger;
        BleAdvertiserPlugin advertiserPlugin(messenger, radio);
        BleCentralPlugin centralPlugin(messenger, radio);
        tk::BleAdvertiser advertiser(messenger);
        tk::BleCentral central(messenger);
        // The clients get the state over the messenger after construction, so a direct check could
        // still see the initial value.
        QTRY_VERIFY_WITH_TIMEOUT(central.adapterState() == BleAdapterState::Unavailable
                                     || central.adapterState() == BleAdapterState::Off,
                                 1000);
        QTRY_VERIFY_WITH_TIMEOUT(advertiser.state() == tk::BlePeripheralState::Unsupported
                                     || advertiser.state() == tk::BlePeripheralState::PoweredOff,
                                 1000);

        const QStringList adapterCodes{QStringLiteral("bluetooth-unavailable"), QStringLiteral("bluetooth-off")};
        tk::AdvertiseData data;
        data.serviceUuid = QStringLiteral("69696900-1111-2222-3333-444455556666");
        const QString advertiseCode = QCoro::waitFor(failureCode(advertiser.startAdvertising(data, {})));
        // Either adapter code is accepted because the machine may report Off or Unavailable; the
        // generic advertise-failed code is accepted too.
        QVERIFY2(adapterCodes.contains(advertiseCode) || advertiseCode == QLatin1String("advertise-failed"),
                 qPrintable(advertiseCode));
        QVERIFY(!QCoro::waitFor(advertiser.isAdvertising()));

        const QString scanCode = QCoro::waitFor(failureCode(central.startScan({6s, {}})));
        QVERIFY2(adapterCodes.contains(scanCode) || scanCode == QLatin1String("scan-failed"), qPrintable(scanCode));
        QVERIFY(!central.isScanning());
        // Stopping after a refused start must still complete; waitFor would rethrow any exception.
        QCoro::waitFor(central.stopScan());
        QCoro::waitFor(advertiser.stop());
    }
};

QTEST_GUILESS_MAIN(TestBleQtRadio)
#include "tst_ble_qt_radio.moc"
