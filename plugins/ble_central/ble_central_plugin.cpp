/*
 * Connects the central's method channel and its adapter-state and scan-results event channels to a
 * shared ble::Radio. Each stream sends its current value when a listener subscribes, then follows
 * the radio's signals; the scan stream resends the whole filtered result list whenever scanning or
 * the results change. m_serviceFilter is set by each successful startScan and shapes every scan
 * state built afterwards, whether streamed or asked for.
 */
#include "ble_central_plugin.h"

#include <tk/platform/cbor_fields.h>
#include <tk/platform/ble_uuid.h>

namespace {
namespace proto = tk::ble_central_protocol;
} // namespace

BleCentralPlugin::BleCentralPlugin(tk::BinaryMessenger &messenger, std::shared_ptr<ble::Radio> radio, QObject *parent)
    : QObject(parent), m_radio(std::move(radio)), m_methods(messenger, tk::latin1(proto::kChannel)),
      m_adapterStates(messenger, tk::latin1(proto::kAdapterStateChannel)),
      m_scanResults(messenger, tk::latin1(proto::kScanResultsChannel))
{
    m_methods.setMethodCallHandler([this](const tk::MethodCall &call, tk::MethodChannel::ResultCallback result) {
        handle(call, std::move(result));
    });
    m_adapterStates.setStreamHandler(
        {[this](const QCborValue &, const tk::EventSink &sink) -> std::optional<tk::ChannelError> {
             m_adapterSink = sink;
             sink.success(tk::stateName(m_radio->adapterState()));
             return std::nullopt;
         },
         [this](const QCborValue &) { m_adapterSink = {}; }});
    m_scanResults.setStreamHandler(
        {[this](const QCborValue &, const tk::EventSink &sink) -> std::optional<tk::ChannelError> {
             m_scanSink = sink;
             sink.success(scanState().toCbor());
             return std::nullopt;
         },
         [this](const QCborValue &) { m_scanSink = {}; }});
    connect(m_radio.get(), &ble::Radio::adapterStateChanged, this,
            [this](tk::BleAdapterState state) { m_adapterSink.success(tk::stateName(state)); });
    // Both signals resend the full scan state rather than the change, and sendScanState sends
    // nothing while no one listens.
    connect(m_radio.get(), &ble::Radio::scanningChanged, this, &BleCentralPlugin::sendScanState);
    connect(m_radio.get(), &ble::Radio::scanResultsChanged, this, &BleCentralPlugin::sendScanState);
}

BleCentralPlugin::~BleCentralPlugin()
{
    m_methods.setMethodCallHandler({});
    m_adapterStates.setStreamHandler({});
    m_scanResults.setStreamHandler({});
}

void BleCentralPlugin::registerWithRegistrar(tk::PluginRegistrar *registrar)
{
    if (registrar)
        registrar->keep(new BleCentralPlugin(registrar->messenger(), ble::Radio::shared()));
}

tk::BleScanState BleCentralPlugin::scanState() const
{
    // Each result is a copy, so normalising its UUIDs leaves the radio's list unchanged.
    tk::BleScanState state{m_radio->isScanning(), {}};
    for (tk::BleScanResult result : m_radio->scanResults()) {
        QStringList uuids;
        // A UUID that does not normalise is dropped from the result; the result itself is kept.
        for (const QString &uuid : std::as_const(result.serviceUuids))
            if (auto normalized = tk::normalizedServiceUuid(uuid))
                uuids << *normalized;
        result.serviceUuids = uuids;
        // With an empty filter every result passes; otherwise a result passes when any of its
        // normalised UUIDs is in the filter, for example filter {A} keeps a device advertising {B,
        // A} and drops one advertising only {B} or nothing.
        const bool wanted = m_serviceFilter.isEmpty()
            || std::any_of(uuids.cbegin(), uuids.cend(), [&](const QString &u) { return m_serviceFilter.contains(u); });
        if (wanted)
            state.results.append(std::move(result));
    }
    return state;
}

void BleCentralPlugin::sendScanState()
{
    if (m_scanSink.isActive())
        m_scanSink.success(scanState().toCbor());
}

void BleCentralPlugin::handle(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result)
{
    if (call.method == QLatin1String(proto::kStartScan)) {
        QString error;
        const auto options = tk::BleScanOptions::fromCbor(call.arguments, &error);
        // Options that do not parse are answered with the invalid-arguments code before the filter
        // is touched.
        if (!options) {
            result(tk::MethodResult::error(tk::latin1(tk::ble_errors::kInvalidArguments), error));
            return;
        }
        // The filter applies to the results that the start itself may already report.
        const QStringList previous = std::exchange(m_serviceFilter, options->withServices);
        if (auto failure = m_radio->startScan(options->timeout)) {
            m_serviceFilter = previous;
            result(tk::MethodResult::error(failure->code, failure->message, failure->details));
            return;
        }
        result(tk::MethodResult::success());
    } else if (call.method == QLatin1String(proto::kStopScan)) {
        // Stopping keeps the filter, so getScanState still filters the last results by it.
        m_radio->stopScan();
        result(tk::MethodResult::success());
    } else if (call.method == QLatin1String(proto::kIsScanning)) {
        result(tk::MethodResult::success(m_radio->isScanning()));
    } else if (call.method == QLatin1String(proto::kGetScanState)) {
        result(tk::MethodResult::success(scanState().toCbor()));
    } else if (call.method == QLatin1String(proto::kGetAdapterState)) {
        result(tk::MethodResult::success(tk::stateName(m_radio->adapterState())));
    } else {
        result(tk::MethodResult::notImplemented());
    }
}

// The entry through which the engine registers the plugin when it loads this library.
TK_PLUGIN_ENTRY(BleCentralPlugin)
