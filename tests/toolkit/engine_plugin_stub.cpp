// A plugin in a library of its own, for the engine's deferred loading: it answers on two channels
// and counts how often it was registered.
#include <tk/engine.h>
#include <tk/messenger.h>

namespace {
int g_registrations = 0;
}

class StubPlugin {
public:
    static void registerWithRegistrar(tk::PluginRegistrar *registrar)
    {
        ++g_registrations;
        for (const char *channel : {"stub/echo", "stub/second"})
            registrar->messenger().setMessageHandler(QString::fromLatin1(channel),
                                                     [](const QByteArray &message, tk::BinaryMessenger::Reply reply) {
                                                         reply(QByteArrayLiteral("echo:") + message);
                                                     });
    }
};

TK_PLUGIN_ENTRY(StubPlugin)

extern "C" TK_PLUGIN_EXPORT int stub_plugin_registrations() { return g_registrations; }
