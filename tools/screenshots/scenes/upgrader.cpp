// The forced-update screen.

#include "scene.h"

// Starts on the login route; the scene succeeds when opening the upgrader succeeds.
QRV_SCENE(upgrader, {
    .name = "upgrader",
    .route = "/login_screen",
    .show = [](harness::AppHarness &app) { return app.open(QStringLiteral("/upgrader_screen")); },
})
