/*
 * Decodes calls on the authentication channel and the state stream and hands them to the session,
 * behind a start gate. The gate is given three callbacks: prepareStart, which needs the default
 * app's options; the session's restore; and sendState. A start is tried when someone listens to
 * the state stream, when the default app is initialised while someone listens, or when a call
 * awaits ensureStarted. Registered with an engine, the start is held until the first frame is
 * drawn.
 */
#include "firebase_auth_plugin.h"

#include "firebase_apps.h"

#include <tk/engine.h>

using namespace tk;
using namespace firebase_auth_bridge;

namespace {

// Every failure reaches the application as an error result carrying the exception's code and
// message.
MethodResult fail(const FirebaseException &error) { return MethodResult::error(error.code, error.message); }

} // namespace

// ---- set-up

void FirebaseAuthPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    if (!registrar)
        return;
    auto *plugin = new FirebaseAuthPlugin(registrar->messenger());
    plugin->startAfterFirstFrameOf(registrar->engine());
    registrar->keep(plugin);
}

void FirebaseAuthPlugin::startAfterFirstFrameOf(Engine &engine)
{
    // There is nothing to hold once the gate has begun, or once the frame is already drawn.
    if (m_gate.hasBegun() || engine.hasDrawnFirstFrame())
        return;
    m_gate.holdForFirstFrame();
    engine.afterFirstFrame(this, [this] {
        m_gate.firstFrameDrawn();
        // With nobody listening, nothing starts here; a later listen or call starts the gate.
        if (m_sink.isActive())
            m_gate.startIfPossible();
    });
}

FirebaseAuthPlugin::FirebaseAuthPlugin(BinaryMessenger &messenger, QObject *parent)
    : FirebaseAuthPlugin(messenger, Options(), parent)
{
}

FirebaseAuthPlugin::FirebaseAuthPlugin(BinaryMessenger &messenger, Options options, QObject *parent)
    : QObject(parent),
      m_messenger(&messenger),
      m_channel(messenger, QString(firebase_auth::kChannel)),
      m_stateChannel(messenger, QString(firebase_auth::kStateChannel)),
      m_rest(options.transferTimeout),
      m_store({options.keyStore, options.keyStoreService, options.noteFolder}, [this] { return m_session.keptUser(); }),
      m_session(m_rest, m_store, [this] { sendState(); }),
      m_gate({[this] { return prepareStart(); }, [this] { return m_session.restore(); }, [this] { sendState(); }})
{
    m_channel.setAsyncMethodCallHandler([this](MethodCall call) { return handle(std::move(call)); });
    m_stateChannel.setStreamHandler(
        {[this](const QCborValue &, const EventSink &sink) -> std::optional<ChannelError> {
             m_sink = sink;
             // The first state follows once the bridge has started; without an app yet, once the
             // app is initialised; before the first frame, after it.
             if (m_gate.hasStarted())
                 sendState();
             else if (!m_gate.isHeldForFirstFrame())
                 m_gate.startIfPossible();
             return std::nullopt;
         },
         [this](const QCborValue &) { m_sink = EventSink(); }});
    // A listener that came before the default app was initialised gets its start here, since
    // prepareStart fails until the app's options exist.
    connect(&FirebaseApps::of(messenger), &FirebaseApps::appInitialized, this, [this](const QString &name) {
        if (name == firebase_core::kDefaultAppName && m_sink.isActive() && !m_gate.isHeldForFirstFrame())
            m_gate.startIfPossible();
    });
}

FirebaseAuthPlugin::~FirebaseAuthPlugin()
{
    // Handlers are cleared first, so no new call or listen reaches parts that are about to close.
    m_channel.setMethodCallHandler({});
    m_stateChannel.setStreamHandler({});
    // Every part is closed before the first of them goes: what still waits resumes now, finds its
    // part closed and touches nothing after.
    m_gate.close();
    m_session.close();
    m_store.close();
    m_rest.close();
}

bool FirebaseAuthPlugin::prepareStart()
{
    // The messenger may be destroyed before the plugin; the start then fails.
    if (!m_messenger)
        return false;
    const auto options = FirebaseApps::of(*m_messenger).options(QString(firebase_core::kDefaultAppName));
    if (!options)
        return false;
    // The REST client gets the app's options and the store opens under the project id, which keeps
    // each project's user in its own entry.
    m_rest.setApp(*options);
    m_store.open(options->projectId);
    return true;
}

void FirebaseAuthPlugin::sendState()
{
    // Before the start the restored user may not be known yet, so no state is sent; with no
    // listener there is nobody to send to.
    if (!m_gate.hasStarted() || !m_sink.isActive())
        return;
    const std::optional<FirebaseUser> user = m_session.user();
    m_sink.success(user ? QCborValue(user->toCbor()) : QCborValue(nullptr));
}

// ---- method calls

QCoro::Task<MethodResult> FirebaseAuthPlugin::handle(MethodCall call)
{
    using Need = FirebaseAuthStartGate::Need;
    // A non-map argument becomes an empty map, so every key reads as undefined.
    const QCborMap arguments = call.arguments.toMap();
    // The emulator is answered without waiting for the start, because it must be chosen before the
    // bridge begins.
    if (call.method == firebase_auth::kUseEmulator)
        co_return useEmulator(call.arguments);
    if (call.method == firebase_auth::kSignInWithCustomToken) {
        const QCborValue token = arguments.value(QStringLiteral("token"));
        // The token is checked before the gate, so a bad argument never starts the bridge.
        if (!token.isString())
            co_return fail(authError(firebase_auth::kInvalidArgument, QStringLiteral("The custom token must be a text")));
        if (const Failure failure = co_await m_gate.ensureStarted(Need::Action))
            co_return fail(*failure);
        const FirebaseResult<FirebaseUser> user = co_await m_session.signInWithCustomToken(token.toString());
        if (!user.ok())
            co_return fail(user.error());
        co_return MethodResult::success(user.value().toCbor());
    }
    if (call.method == firebase_auth::kSignOut) {
        // Sign-out is an action like sign-in, so it may start the bridge before the first frame.
        if (const Failure failure = co_await m_gate.ensureStarted(Need::Action))
            co_return fail(*failure);
        co_await m_session.signOut();
        co_return MethodResult::success();
    }
    if (call.method == firebase_auth::kCurrentUser) {
        // A query; before the first frame it waits until the frame is drawn and the stored user is
        // restored.
        if (const Failure failure = co_await m_gate.ensureStarted(Need::Query))
            co_return fail(*failure);
        const std::optional<FirebaseUser> user = m_session.user();
        co_return MethodResult::success(user ? QCborValue(user->toCbor()) : QCborValue(nullptr));
    }
    if (call.method == firebase_auth::kGetIdToken) {
        const bool forceRefresh = arguments.value(QStringLiteral("forceRefresh")).toBool();
        if (const Failure failure = co_await m_gate.ensureStarted(Need::Query))
            co_return fail(*failure);
        const FirebaseResult<std::optional<QString>> token = co_await m_session.idToken(forceRefresh);
        if (!token.ok())
            co_return fail(token.error());
        // An absent token is sent as CBOR null, not as an error.
        co_return MethodResult::success(token.value() ? QCborValue(*token.value()) : QCborValue(nullptr));
    }
    co_return MethodResult::notImplemented();
}

MethodResult FirebaseAuthPlugin::useEmulator(const QCborValue &arguments)
{
    const QCborMap map = arguments.toMap();
    // The host is trimmed; a missing or non-integer port reads as -1 and fails the range check
    // below.
    const QString host = map.value(QStringLiteral("host")).toString().trimmed();
    const qint64 port = map.value(QStringLiteral("port")).toInteger(-1);
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    // Example: host "localhost" with port 9099 passes; port 0 or 70000, or an empty host, fails.
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty() || port <= 0 || port > 65535)
        return fail(authError(firebase_auth::kInvalidArgument, QStringLiteral("The emulator needs a host and a port")));
    url.setPort(int(port));
    const QString authority = url.authority();
    // Once the gate has begun, naming the same emulator again is accepted; only a different one
    // fails.
    if (m_gate.hasBegun() && authority != m_rest.emulatorHost())
        return fail(authError(firebase_auth::kEmulatorConfigFailed,
                              QStringLiteral("The emulator must be chosen before the first use of the bridge")));
    m_rest.setEmulatorHost(authority);
    return MethodResult::success();
}
