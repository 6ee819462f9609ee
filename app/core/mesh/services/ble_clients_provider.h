#pragma once

#include <tk/engine.h>
#include <tk/platform/ble_advertiser.h>
#include <tk/platform/ble_central.h>
#include <tk/platform/permission_handler.h>
#include <tk/state.h>

#include <memory>

// The application's one client of each Bluetooth LE plugin and of the permission service, over
// the engine's channels (null without an engine; tests override them).
inline const auto bleCentralProvider = tk::Provider<std::shared_ptr<tk::BleCentral>>(
    [](tk::Ref &) -> std::shared_ptr<tk::BleCentral> {
        tk::Engine *engine = tk::Engine::current();
        return engine ? std::make_shared<tk::BleCentral>(engine->messenger()) : nullptr;
    });

inline const auto bleAdvertiserProvider = tk::Provider<std::shared_ptr<tk::BleAdvertiser>>(
    [](tk::Ref &) -> std::shared_ptr<tk::BleAdvertiser> {
        tk::Engine *engine = tk::Engine::current();
        return engine ? std::make_shared<tk::BleAdvertiser>(engine->messenger()) : nullptr;
    });

inline const auto permissionHandlerProvider = tk::Provider<std::shared_ptr<tk::PermissionHandler>>(
    [](tk::Ref &) -> std::shared_ptr<tk::PermissionHandler> {
        tk::Engine *engine = tk::Engine::current();
        return engine ? std::make_shared<tk::PermissionHandler>(engine->messenger()) : nullptr;
    });
