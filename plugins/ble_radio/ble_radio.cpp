/*
 * Holds what every radio backend shares: which radio the process uses, and helpers that backends
 * call from their own start and state-change paths. The helpers map the adapter's state to an
 * advertiser state or to a start error, and merge scan results. shared() prefers an installed
 * radio, then a live default, and only then builds a new backend.
 */
#include "ble_radio.h"

#include <tk/platform/cbor_fields.h>

#include "qt_radio.h"
#include "simulated_radio.h"

#include <build_settings.h>

namespace ble {

namespace {
// Held strongly, so an installed radio lives until install() replaces it, even when nothing else
// holds it.
std::shared_ptr<Radio> g_installed;
// Held weakly, so the default backend is destroyed when its last user drops it, and the next
// shared() call builds a fresh one.
std::weak_ptr<Radio> g_default;
} // namespace

std::shared_ptr<Radio> Radio::shared()
{
    if (g_installed)
        return g_installed;
    if (auto radio = g_default.lock())
        return radio;
    std::shared_ptr<Radio> radio;
    if constexpr (build_settings::kSimulatedRadio)
        radio = std::make_shared<SimulatedRadio>();
    else
        radio = std::make_shared<QtRadio>();
    g_default = radio;
    return radio;
}

void Radio::install(std::shared_ptr<Radio> radio) { g_installed = std::move(radio); }

tk::BlePeripheralState Radio::idleAdvertiserState(tk::BleAdapterState adapter)
{
    using A = tk::BleAdapterState;
    using P = tk::BlePeripheralState;
    switch (adapter) {
    case A::On: return P::Idle;
    case A::Unavailable: return P::Unsupported;
    case A::Unauthorized: return P::Unauthorized;
    case A::TurningOn:
    case A::TurningOff:
    case A::Off: return P::PoweredOff;
    case A::Unknown: break;
    }
    return P::Unknown;
}

std::optional<RadioError> Radio::adapterNotReady(tk::BleAdapterState adapter)
{
    namespace codes = tk::ble_errors;
    using A = tk::BleAdapterState;
    switch (adapter) {
    case A::On: return std::nullopt;
    case A::Unavailable:
        return RadioError{tk::latin1(codes::kBluetoothUnavailable),
                          QStringLiteral("This computer has no usable Bluetooth adapter"), {}};
    case A::Unauthorized:
        return RadioError{tk::latin1(codes::kBluetoothUnauthorized),
                          QStringLiteral("The use of Bluetooth is not authorised"), {}};
    // TurningOn, TurningOff, Off and Unknown all fall through to the "off" error, whose message
    // names the state.
    default: break;
    }
    return RadioError{tk::latin1(codes::kBluetoothOff),
                      QStringLiteral("Bluetooth is off (adapter %1)").arg(tk::stateName(adapter)), {}};
}

// Linear search by deviceId. A repeat sighting overwrites the earlier entry in place, so the list
// keeps first-discovery order with one entry per device.
void Radio::keepLatest(QList<tk::BleScanResult> &results, tk::BleScanResult result)
{
    for (tk::BleScanResult &known : results) {
        if (known.deviceId == result.deviceId) {
            known = std::move(result);
            return;
        }
    }
    results.append(std::move(result));
}

} // namespace ble
