#pragma once

#include "tk/export.h"

#include "tk/message_codec.h"
#include "tk/messenger.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>

namespace tk {

// A named channel of method calls: the calling side awaits one answer, the serving side installs a
// handler that answers each call exactly once. Arguments and answers are copied through the codec.
class TK_EXPORT MethodChannel {
public:
    using ResultCallback = std::function<void(MethodResult)>;
    using Handler = std::function<void(const MethodCall &call, ResultCallback result)>;
    // A handler written as a coroutine. It must stay installed while its calls run.
    using AsyncHandler = std::function<QCoro::Task<MethodResult>(MethodCall call)>;

    MethodChannel(BinaryMessenger &messenger, QString name);

    const QString &name() const { return m_name; }

    // Answers with the handler's result, or with MethodResult::notImplemented() when no handler
    // serves the channel (or the handler does not know the method).
    QCoro::Task<MethodResult> invokeMethod(const QString &method, const QCborValue &arguments = {}) const;
    // The same with a callback, which holds no coroutine frame while it waits. When the messenger
    // closes or goes away before the answer, the callback gets MethodResult::notImplemented();
    // once it is closed, at once, inside this call.
    void invokeMethod(const QString &method, const QCborValue &arguments, ResultCallback onResult) const;

    void setMethodCallHandler(Handler handler);
    void setAsyncMethodCallHandler(AsyncHandler handler);

private:
    QPointer<BinaryMessenger> m_messenger;
    QString m_name;
};

} // namespace tk
