/*
 * Connects the advertiser's method channel and state event channel to a shared ble::Radio. Method
 * calls start and stop advertising and query its state; the state stream sends the current state
 * when a listener subscribes and then each advertiserStateChanged. A start may arm m_limit, a
 * timer that stops advertising when the limit runs out, and every start and stop first stops
 * m_limit.
 */
#include "ble_advertiser_plugin.h"

#include <tk/platform/cbor_fields.h>
#include <tk/platform/ble_advertiser.h>

namespace {
namespace proto = tk::ble_advertiser_protocol;
} // namespace

BleAdvertiserPlugin::BleAdvertiserPlugin(tk::BinaryMessenger &messenger, std::shared_ptr<ble::Radio> radio,
                                         QObject *parent)
    : QObject(parent), m_radio(std::move(radio)), m_methods(messenger, tk::latin1(proto::kChannel)),
      m_states(messenger, tk::latin1(proto::kStateChannel))
{
    m_methods.setMethodCallHandler([this](const tk::MethodCall &call, tk::MethodChannel::ResultCallback result) {
        handle(call, std::move(result));
    });
    // The sink is kept for later changes and sent the current state at once, so a listener need
    // not ask for it.
    m_states.setStreamHandler({[this](const QCborValue &, const tk::EventSink &sink) -> std::optional<tk::ChannelError> {
                                   m_stateSink = sink;
                                   sink.success(tk::stateName(m_radio->advertiserState()));
                                   return std::nullopt;
                               },
                               [this](const QCborValue &) { m_stateSink = {}; }});
    connect(m_radio.get(), &ble::Radio::advertiserStateChanged, this,
            [this](tk::BlePeripheralState state) { m_stateSink.success(tk::stateName(state)); });
}

BleAdvertiserPlugin::~BleAdvertiserPlugin()
{
    // Clearing both handlers keeps the channels from calling lambdas that capture this after
    // destruction.
    m_methods.setMethodCallHandler({});
    m_states.setStreamHandler({});
}

void BleAdvertiserPlugin::registerWithRegistrar(tk::PluginRegistrar *registrar)
{
    if (registrar)
        registrar->keep(new BleAdvertiserPlugin(registrar->messenger(), ble::Radio::shared()));
}

void BleAdvertiserPlugin::handle(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result)
{
    if (call.method == QLatin1String(proto::kStart)) {
        QString error;
        const auto request = tk::BleAdvertiseRequest::fromCbor(call.arguments, &error);
        // Arguments that do not parse are answered with the invalid-arguments code and the
        // parser's message, before the limit or the radio is touched.
        if (!request) {
            result(tk::MethodResult::error(tk::latin1(tk::ble_errors::kInvalidArguments), error));
            return;
        }
        // The old limit is stopped before the radio is asked, so it is not left armed over the new
        // advertisement, and a failed start leaves no limit.
        m_limit.stop();
        if (auto failure = m_radio->startAdvertising(*request)) {
            result(tk::MethodResult::error(failure->code, failure->message, failure->details));
            return;
        }
        qint64 limitMs = request->settings.timeoutMs;
        // A positive duration in the set parameters replaces the settings' time-out: a duration of
        // 300 gives 3000 ms. A limit of zero or less arms no timer, so the advertisement lasts
        // until it is stopped.
        if (request->parameters && request->parameters->duration.value_or(0) > 0)
            limitMs = *request->parameters->duration * 10;
        if (limitMs > 0)
            m_limit.start(std::chrono::milliseconds(limitMs), [this] { m_radio->stopAdvertising(); });
        result(tk::MethodResult::success());
    } else if (call.method == QLatin1String(proto::kStop)) {
        m_limit.stop();
        m_radio->stopAdvertising();
        result(tk::MethodResult::success());
    } else if (call.method == QLatin1String(proto::kIsAdvertising)) {
        result(tk::MethodResult::success(m_radio->isAdvertising()));
    } else if (call.method == QLatin1String(proto::kGetState)) {
        result(tk::MethodResult::success(tk::stateName(m_radio->advertiserState())));
    } else {
        result(tk::MethodResult::notImplemented());
    }
}

// The entry through which the engine registers the plugin when it loads this library.
TK_PLUGIN_ENTRY(BleAdvertiserPlugin)
