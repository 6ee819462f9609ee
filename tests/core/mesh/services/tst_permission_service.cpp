/*
 * Checks BluetoothPermissionNotifier: with a simulated radio behind a BLE central plugin and no
 * permission plugin answering on the messenger, the permission statuses keep their first values
 * while adapterState follows the radio. Its statusMessage also names every field with its own
 * status in lowercase. The second test needs no radio: it builds the notifier with a null central
 * and handler and sets a record directly.
 */
#include "core/mesh/services/permission_service.h"

#include <ble_central_plugin.h>
#include <simulated_radio.h>

#include <QtTest>

using tk::BleAdapterState;

class TestPermissionService : public QObject {
    Q_OBJECT
private slots:
    // No permission plugin answers: the statuses keep their first values while the adapter state
    // follows the central.
    void followsTheAdapterWithoutAPermissionService()
    {
        tk::BinaryMessenger messenger;
        auto radio = std::make_shared<ble::SimulatedRadio>();
        BleCentralPlugin plugin(messenger, radio);
        auto central = std::make_shared<tk::BleCentral>(messenger);
        BluetoothPermissionNotifier notifier(central, std::make_shared<tk::PermissionHandler>(messenger));
        // Before any adapter report arrives, the state equals a default-built record.
        QCOMPARE(notifier.state(), BluetoothPermissions{});

        QList<BleAdapterState> seen;
        notifier.addListener([&](const auto &, const BluetoothPermissions &next) { seen << next.adapterState; });
        // QTRY_COMPARE keeps processing events until the first adapter report arrives; the
        // simulated radio reports On by itself.
        QTRY_COMPARE(seen, QList<BleAdapterState>{BleAdapterState::On});
        radio->setAdapterState(BleAdapterState::Off);
        QTRY_COMPARE(seen, (QList<BleAdapterState>{BleAdapterState::On, BleAdapterState::Off}));
        // The failed permission check changed nothing.
        QCOMPARE(notifier.state(), BluetoothPermissions{}.copyWith(BleAdapterState::Off));
        // Each entry is followed by ", " and a newline, and the first entry is led by a space. The
        // default statuses print as denied and disabled.
        QCOMPARE(notifier.statusMessage(),
                 QStringLiteral("[BluetoothPermissionNotifier] bluetooth permissions rechecked:\n bluetooth denied, \n"
                                "bluetoothScan denied, \nbluetoothAdvertise denied, \nbluetoothService disabled, \n"
                                "adapterState off"));
    }

    void messageNamesEachPermissionWithItsOwnStatus()
    {
        // Null central and permission handler are enough here, because only setState and
        // statusMessage are used.
        BluetoothPermissionNotifier notifier(nullptr, nullptr);
        BluetoothPermissions record;
        record.bluetooth = tk::PermissionStatus::Granted;
        record.bluetoothScan = tk::PermissionStatus::Restricted;
        record.bluetoothAdvertise = tk::PermissionStatus::PermanentlyDenied;
        record.bluetoothService = tk::ServiceStatus::Enabled;
        record.adapterState = BleAdapterState::TurningOn;
        notifier.setState(record);
        const QString message = notifier.statusMessage();
        // Every field has a different status, so a message that paired a name with another field's
        // status would fail one of these checks.
        QVERIFY(message.contains(QStringLiteral("\n bluetooth granted, ")));
        QVERIFY(message.contains(QStringLiteral("\nbluetoothScan restricted, ")));
        QVERIFY(message.contains(QStringLiteral("\nbluetoothAdvertise permanentlyDenied, ")));
        QVERIFY(message.contains(QStringLiteral("\nbluetoothService enabled, ")));
        QVERIFY(message.endsWith(QStringLiteral("\nadapterState turningOn")));
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestPermissionService)
#include "tst_permission_service.moc"
