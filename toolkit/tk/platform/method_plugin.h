#pragma once

#include "tk/export.h"

#include "tk/messenger.h"
#include "tk/method_channel.h"

#include <QObject>

namespace tk::platform {

// The native side of one method channel: serves the channel from construction until destruction.
// Subclasses answer each call in handleCall(), exactly once, at once or later.
class TK_EXPORT MethodPlugin : public QObject {
    Q_OBJECT
public:
    ~MethodPlugin() override;

protected:
    MethodPlugin(BinaryMessenger &messenger, const char *channelName, QObject *parent = nullptr);

    virtual void handleCall(const MethodCall &call, MethodChannel::ResultCallback result) = 0;

private:
    MethodChannel m_channel;
};

} // namespace tk::platform
