#pragma once

#include "core/mesh/services/ble_clients_provider.h"

#include <tk/platform/ble_central.h>
#include <tk/platform/permission_handler.h>
#include <tk/state.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <memory>

// The statuses of the Bluetooth permissions and service as the permission service reports them,
// and the adapter state as the central reports it. Never changed; every change is a new record.
struct BluetoothPermissions {
    tk::PermissionStatus bluetooth = tk::PermissionStatus::Denied;
    tk::PermissionStatus bluetoothAdvertise = tk::PermissionStatus::Denied;
    tk::ServiceStatus bluetoothService = tk::ServiceStatus::Disabled;
    tk::PermissionStatus bluetoothScan = tk::PermissionStatus::Denied;
    tk::BleAdapterState adapterState = tk::BleAdapterState::Unknown;

    BluetoothPermissions copyWith(tk::BleAdapterState adapterState) const;
    bool operator==(const BluetoothPermissions &) const = default;
};

// Checks the permissions once when created, follows the adapter state and writes a diagnostic
// message at every adapter change. Where no permission service answers (the desktop), the four
// statuses keep their first values for the whole run.
class BluetoothPermissionNotifier : public tk::StateNotifier<BluetoothPermissions> {
public:
    BluetoothPermissionNotifier(std::shared_ptr<tk::BleCentral> central,
                                std::shared_ptr<tk::PermissionHandler> permissions);
    ~BluetoothPermissionNotifier() override;

    void updateAdapterState(tk::BleAdapterState adapterState);
    // Writes statusMessage() to the diagnostic log.
    void logStatus() const;
    QString statusMessage() const;

private:
    static QCoro::Task<> _checkPermissions(BluetoothPermissionNotifier *self, std::weak_ptr<bool> alive,
                                           std::shared_ptr<tk::BleCentral> central,
                                           std::shared_ptr<tk::PermissionHandler> permissions);

    std::shared_ptr<tk::BleCentral> m_central;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    tk::StreamSubscription m_adapterSubscription;
};

inline const auto bluetoothPermissionProvider = tk::StateNotifierProvider<BluetoothPermissionNotifier>([](tk::Ref &ref) {
    return std::make_shared<BluetoothPermissionNotifier>(ref.read(bleCentralProvider), ref.read(permissionHandlerProvider));
});
