/*
 * Ties a method channel's handler to the plugin's lifetime: calls reach handleCall from
 * construction until destruction.
 */
#include "tk/platform/method_plugin.h"

namespace tk::platform {

MethodPlugin::MethodPlugin(BinaryMessenger &messenger, const char *channelName, QObject *parent)
    : QObject(parent), m_channel(messenger, QString::fromLatin1(channelName))
{
    m_channel.setMethodCallHandler(
        [this](const MethodCall &call, MethodChannel::ResultCallback result) { handleCall(call, std::move(result)); });
}

// Clearing the handler keeps calls that arrive later from reaching a destroyed object.
MethodPlugin::~MethodPlugin() { m_channel.setMethodCallHandler({}); }

} // namespace tk::platform
