/*
 * Maps the permission enumerations to and from the texts that the permission channel uses, through
 * one name table per enumeration. It asks the channel for a permission's status or for its
 * service's status. Both queries go through ask, which sends the permission's name and turns the
 * text answer back into an enumeration value.
 */
#include "tk/platform/permission_handler.h"

#include "tk/platform/enum_names.h"

#include <QCborMap>

namespace tk {

namespace ch = permission_handler_channel;

namespace {

// A value missing from a table gets an empty name from enumName, and a text missing from a table
// reads as std::nullopt.
constexpr EnumNames<Permission, 4> kPermissionNames{{
    {Permission::Bluetooth, "bluetooth"},
    {Permission::BluetoothScan, "bluetoothScan"},
    {Permission::BluetoothAdvertise, "bluetoothAdvertise"},
    {Permission::BluetoothConnect, "bluetoothConnect"},
}};
constexpr EnumNames<PermissionStatus, 6> kStatusNames{{
    {PermissionStatus::Denied, "denied"},
    {PermissionStatus::Granted, "granted"},
    {PermissionStatus::Restricted, "restricted"},
    {PermissionStatus::Limited, "limited"},
    {PermissionStatus::PermanentlyDenied, "permanentlyDenied"},
    {PermissionStatus::Provisional, "provisional"},
}};
constexpr EnumNames<ServiceStatus, 3> kServiceNames{{
    {ServiceStatus::Disabled, "disabled"},
    {ServiceStatus::Enabled, "enabled"},
    {ServiceStatus::NotApplicable, "notApplicable"},
}};

QCborValue permissionArgument(Permission permission)
{
    QCborMap map;
    // The argument is a one-entry map holding the permission's channel name under kPermission.
    map.insert(QLatin1String(ch::kPermission), permissionName(permission));
    return map;
}

template <typename E, typename FromName>
QCoro::Task<PlatformResult<E>> ask(MethodChannel channel, const char *method, Permission permission, FromName fromName)
{
    return platform::invoke<E>(std::move(channel), QString::fromLatin1(method), permissionArgument(permission),
                               [fromName, method](const QCborValue &value) {
                                   // A non-text answer converts to an empty text, which matches no
                                   // name and so becomes a bad answer naming the method, just like
                                   // an unknown status text.
                                   const std::optional<E> status = fromName(value.toString());
                                   if (!status)
                                       return platform::badAnswer<E>(QStringLiteral("%1: unknown status").arg(QLatin1String(method)));
                                   return PlatformResult<E>::success(*status);
                               });
}

} // namespace

QString permissionName(Permission permission) { return enumName(kPermissionNames, permission); }
QString statusName(PermissionStatus status) { return enumName(kStatusNames, status); }
QString statusName(ServiceStatus status) { return enumName(kServiceNames, status); }
std::optional<PermissionStatus> permissionStatusFromName(const QString &name) { return enumFromName(kStatusNames, name); }
std::optional<ServiceStatus> serviceStatusFromName(const QString &name) { return enumFromName(kServiceNames, name); }

PermissionHandler::PermissionHandler(BinaryMessenger &messenger) : m_channel(messenger, QString::fromLatin1(ch::kName)) {}

QCoro::Task<PlatformResult<PermissionStatus>> PermissionHandler::status(Permission permission) const
{
    // E.g. the answer "granted" becomes PermissionStatus::Granted; "notApplicable" would be
    // refused here, since it names only a service status.
    return ask<PermissionStatus>(m_channel, ch::kCheckPermissionStatus, permission, permissionStatusFromName);
}

QCoro::Task<PlatformResult<ServiceStatus>> PermissionHandler::serviceStatus(Permission permission) const
{
    return ask<ServiceStatus>(m_channel, ch::kCheckServiceStatus, permission, serviceStatusFromName);
}

} // namespace tk
