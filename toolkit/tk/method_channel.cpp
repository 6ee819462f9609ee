/*
 * Connects method calls to the byte messenger. A caller encodes a MethodCall and waits for the
 * answer, either through a Completer or through a callback. A server installs a messenger handler
 * that decodes each call, runs the user handler and encodes its result back. A std::nullopt from
 * the messenger, meaning no handler or a closed messenger, becomes MethodResult::notImplemented()
 * on the calling side. An async handler is wrapped as an ordinary handler that runs one coroutine
 * per call.
 */
#include "tk/method_channel.h"

#include "tk/completer.h"

namespace tk {

namespace {

// Awaits the handler's task and passes its result to the callback, which encodes it and replies.
QCoro::Task<> runAsyncHandler(MethodChannel::AsyncHandler handler, MethodCall call,
                              MethodChannel::ResultCallback result)
{
    MethodResult answer = co_await handler(std::move(call));
    result(std::move(answer));
}

} // namespace

MethodChannel::MethodChannel(BinaryMessenger &messenger, QString name)
    : m_messenger(&messenger), m_name(std::move(name))
{
}

QCoro::Task<MethodResult> MethodChannel::invokeMethod(const QString &method, const QCborValue &arguments) const
{
    Completer<MethodResult> done;
    // The messenger is held through a QPointer; once it is gone, the call answers not-implemented
    // without sending anything.
    if (!m_messenger)
        co_return MethodResult::notImplemented();
    m_messenger->send(m_name, StandardMethodCodec::encodeMethodCall({method, arguments}),
                      [done](std::optional<QByteArray> answer) mutable {
                          // std::nullopt means nobody served the channel. Real bytes go through
                          // decodeResult, which also maps an empty answer to not-implemented.
                          done.complete(answer ? StandardMethodCodec::decodeResult(*answer)
                                               : MethodResult::notImplemented());
                      });
    co_return co_await done;
}

void MethodChannel::invokeMethod(const QString &method, const QCborValue &arguments, ResultCallback onResult) const
{
    // The same guard as the coroutine version, answered through the callback at once.
    if (!m_messenger) {
        onResult(MethodResult::notImplemented());
        return;
    }
    m_messenger->send(m_name, StandardMethodCodec::encodeMethodCall({method, arguments}),
                      [onResult = std::move(onResult)](std::optional<QByteArray> answer) {
                          onResult(answer ? StandardMethodCodec::decodeResult(*answer) : MethodResult::notImplemented());
                      });
}

void MethodChannel::setMethodCallHandler(Handler handler)
{
    if (!m_messenger)
        return;
    if (!handler) {
        // An empty handler removes the channel's messenger handler, so later calls answer
        // not-implemented.
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(
        m_name, [handler = std::move(handler)](const QByteArray &message, BinaryMessenger::Reply reply) {
            MethodCall call;
            // A call that cannot be decoded still gets a coded error, so the caller's wait ends.
            if (!StandardMethodCodec::decodeMethodCall(message, &call)) {
                reply(StandardMethodCodec::encodeResult(
                    MethodResult::error(QStringLiteral("channel-malformed-call"),
                                        QStringLiteral("The method call could not be decoded"))));
                return;
            }
            // Every copy of reply shares one Answer, so only the handler's first result reaches
            // the caller. A handler that drops the callback without calling it leaves the caller
            // with std::nullopt, which the caller reads as not-implemented.
            handler(call, [reply](MethodResult result) { reply(StandardMethodCodec::encodeResult(result)); });
        });
}

void MethodChannel::setAsyncMethodCallHandler(AsyncHandler handler)
{
    if (!handler) {
        // Removal goes through setMethodCallHandler, so both handler kinds are cleared the same
        // way.
        setMethodCallHandler({});
        return;
    }
    setMethodCallHandler([handler = std::move(handler)](const MethodCall &call, ResultCallback result) {
        // The call arrives by const reference and is copied into the coroutine, which can outlive
        // this handler invocation.
        runAsyncHandler(handler, call, std::move(result));
    });
}

} // namespace tk
