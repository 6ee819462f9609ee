#pragma once

namespace tk::ble_errors {

// Error codes that both Bluetooth LE plugins answer with.
inline constexpr char kInvalidArguments[] = "invalid-arguments";
inline constexpr char kBluetoothOff[] = "bluetooth-off"; // also turning on or off, or not known yet
inline constexpr char kBluetoothUnavailable[] = "bluetooth-unavailable"; // no usable adapter
inline constexpr char kBluetoothUnauthorized[] = "bluetooth-unauthorized";
inline constexpr char kAdvertiseFailed[] = "advertise-failed";
inline constexpr char kScanFailed[] = "scan-failed";

} // namespace tk::ble_errors
