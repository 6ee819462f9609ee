/*
 * Provides the authentication bridge client, the platform key store and the session service
 * composed from them plus the route navigator. Both platform providers yield null when no engine
 * is current at build time, and the session service then receives that null inside its adapters.
 */
#pragma once

#include "core/services/http/http-interceptors/route_navigator.h"
#include "core/services/storage/platform_session_sources.h"
#include "core/services/storage/session_service.h"

#include <tk/engine.h>
#include <tk/platform/firebase_auth.h>
#include <tk/platform/secure_storage.h>
#include <tk/state.h>

// The application's client of the authentication bridge (default app), over the engine's channels.
inline const auto firebaseAuthProvider = tk::Provider<std::shared_ptr<tk::FirebaseAuth>>(
    [](tk::Ref &) -> std::shared_ptr<tk::FirebaseAuth> {
        tk::Engine *engine = tk::Engine::current();
        return engine ? std::make_shared<tk::FirebaseAuth>(engine->messenger()) : nullptr;
    });

// The application's one handle on the platform key store.
inline const auto secureStorage = tk::Provider<std::shared_ptr<tk::SecureStorage>>(
    [](tk::Ref &) -> std::shared_ptr<tk::SecureStorage> {
        tk::Engine *engine = tk::Engine::current();
        return engine ? std::make_shared<tk::SecureStorage>(engine->messenger()) : nullptr;
    });

inline const auto sessionProvider = tk::Provider<std::shared_ptr<SessionService>>([](tk::Ref &ref) {
    // Uses read, not watch, so a rebuild of the three inputs does not rebuild the session service.
    return std::make_shared<SessionService>(std::make_shared<FirebaseIdTokenSource>(ref.read(firebaseAuthProvider)),
                                            std::make_shared<SecureStorageKeyStore>(ref.read(secureStorage)),
                                            std::make_shared<MemberSessions>(ref.read(routeNavigatorProvider)));
});
