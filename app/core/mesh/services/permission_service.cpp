#include "core/mesh/services/permission_service.h"

#include "core/utils/logger.h"

// Copies every status and replaces only the adapter state, so a stream update never drops the
// permission results.
BluetoothPermissions BluetoothPermissions::copyWith(tk::BleAdapterState state) const
{
    BluetoothPermissions next = *this;
    next.adapterState = state;
    return next;
}

BluetoothPermissionNotifier::BluetoothPermissionNotifier(std::shared_ptr<tk::BleCentral> central,
                                                         std::shared_ptr<tk::PermissionHandler> permissions)
    : StateNotifier(BluetoothPermissions{}, tk::Notify::Always), m_central(std::move(central))
{
    // Without a central there is no stream, and adapterState changes only through the one check.
    if (m_central) {
        m_adapterSubscription = m_central->listenAdapterState([this](tk::BleAdapterState state) {
            // The record is updated before logging, so the logged message already shows the new
            // adapter state.
            updateAdapterState(state);
            logStatus();
        });
    }
    _checkPermissions(this, m_alive, m_central, std::move(permissions));
}

BluetoothPermissionNotifier::~BluetoothPermissionNotifier() { *m_alive = false; }

void BluetoothPermissionNotifier::updateAdapterState(tk::BleAdapterState adapterState)
{
    setState(state().copyWith(adapterState));
}

QString BluetoothPermissionNotifier::statusMessage() const
{
    const BluetoothPermissions &s = state();
    return QStringLiteral("[BluetoothPermissionNotifier] bluetooth permissions rechecked:\n bluetooth ")
           + tk::statusName(s.bluetooth) + QStringLiteral(", \nbluetoothScan ") + tk::statusName(s.bluetoothScan)
           + QStringLiteral(", \nbluetoothAdvertise ") + tk::statusName(s.bluetoothAdvertise)
           + QStringLiteral(", \nbluetoothService ") + tk::statusName(s.bluetoothService)
           + QStringLiteral(", \nadapterState ") + tk::stateName(s.adapterState);
}

void BluetoothPermissionNotifier::logStatus() const { CustomLog::info(statusMessage()); }

QCoro::Task<> BluetoothPermissionNotifier::_checkPermissions(BluetoothPermissionNotifier *self, std::weak_ptr<bool> alive,
                                                             std::shared_ptr<tk::BleCentral> central,
                                                             std::shared_ptr<tk::PermissionHandler> permissions)
{
    if (!permissions)
        co_return;
    // A failed query ends the check; the record keeps what it holds.
    auto failed = [](const tk::ChannelError &error) {
        CustomLog::warning(QStringLiteral("[BluetoothPermissionNotifier] permission check failed: %1 %2")
                               .arg(error.code, error.message));
    };
    const auto bluetooth = co_await permissions->status(tk::Permission::Bluetooth);
    // This check follows every await: the notifier may have been destroyed while the query was
    // pending, and self must not be touched after that.
    if (alive.expired())
        co_return;
    if (!bluetooth) {
        failed(bluetooth.error());
        co_return;
    }
    const auto service = co_await permissions->serviceStatus(tk::Permission::Bluetooth);
    if (alive.expired())
        co_return;
    if (!service) {
        failed(service.error());
        co_return;
    }
    const auto scan = co_await permissions->status(tk::Permission::BluetoothScan);
    if (alive.expired())
        co_return;
    if (!scan) {
        failed(scan.error());
        co_return;
    }
    const auto advertise = co_await permissions->status(tk::Permission::BluetoothAdvertise);
    if (alive.expired())
        co_return;
    if (!advertise) {
        failed(advertise.error());
        co_return;
    }
    // With no central the adapter stays Unknown; a throw from readAdapterState ends the check the
    // same way a failed query does.
    tk::BleAdapterState adapter = tk::BleAdapterState::Unknown;
    if (central) {
        try {
            adapter = co_await central->readAdapterState();
        } catch (const std::exception &e) {
            CustomLog::warning(QStringLiteral("[BluetoothPermissionNotifier] adapter state unreadable: %1")
                                   .arg(QString::fromUtf8(e.what())));
            co_return;
        }
        if (alive.expired())
            co_return;
    }
    BluetoothPermissions next;
    next.bluetooth = bluetooth.value();
    next.bluetoothService = service.value();
    next.bluetoothScan = scan.value();
    next.bluetoothAdvertise = advertise.value();
    next.adapterState = adapter;
    // A single setState for the whole record, so listeners never see some statuses updated and
    // others not.
    self->setState(next);
}
