#pragma once

#include "tk/export.h"

#include "tk/messenger.h"
#include "tk/method_channel.h"
#include "tk/platform/platform_result.h"

#include <optional>

namespace tk {

// The channel of the platform's permission service. Calls:
//   "checkPermissionStatus" {"permission": name} -> a permission status name
//   "checkServiceStatus"    {"permission": name} -> a service status name
// No plugin serves it on the desktop, so every call fails with platform::kErrorNotImplemented.
namespace permission_handler_channel {
inline constexpr char kName[] = "quorvin/permission_handler";
inline constexpr char kCheckPermissionStatus[] = "checkPermissionStatus";
inline constexpr char kCheckServiceStatus[] = "checkServiceStatus";
inline constexpr char kPermission[] = "permission";
} // namespace permission_handler_channel

// Names on the channel: "bluetooth", "bluetoothScan", "bluetoothAdvertise", "bluetoothConnect".
enum class Permission { Bluetooth, BluetoothScan, BluetoothAdvertise, BluetoothConnect };
// Names: "denied", "granted", "restricted", "limited", "permanentlyDenied", "provisional".
enum class PermissionStatus { Denied, Granted, Restricted, Limited, PermanentlyDenied, Provisional };
// Names: "disabled", "enabled", "notApplicable".
enum class ServiceStatus { Disabled, Enabled, NotApplicable };

TK_EXPORT QString permissionName(Permission permission);
TK_EXPORT QString statusName(PermissionStatus status);
TK_EXPORT QString statusName(ServiceStatus status);
TK_EXPORT std::optional<PermissionStatus> permissionStatusFromName(const QString &name);
TK_EXPORT std::optional<ServiceStatus> serviceStatusFromName(const QString &name);

class TK_EXPORT PermissionHandler {
public:
    explicit PermissionHandler(BinaryMessenger &messenger);

    QCoro::Task<PlatformResult<PermissionStatus>> status(Permission permission) const;
    // The status of the service behind `permission` (the Bluetooth service for Bluetooth).
    QCoro::Task<PlatformResult<ServiceStatus>> serviceStatus(Permission permission) const;

private:
    MethodChannel m_channel;
};

} // namespace tk
