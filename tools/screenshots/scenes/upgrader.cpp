// The forced-update screen.

#include "scene.h"

QRV_SCENE(upgrader, {
    .name = "upgrader",
    .show =
        [](harness::AppHarness &app) {
            return app.waitForRoute(QStringLiteral("/login_screen")) && app.open(QStringLiteral("/upgrader_screen"));
        },
})
