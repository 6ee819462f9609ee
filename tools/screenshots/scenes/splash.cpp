// The splash screen while it waits for the profile of a signed-in member.

#include "scene.h"

QRV_SCENE(splash, {
    .name = "splash",
    .staff = harness::Staff::complete,
    .route = "/custom_splash_screen",
    .prepare = [](harness::AppHarness &app) { app.server().noAnswer("GET", QStringLiteral("/v1/profile/me"), 0); },
    .show =
        [](harness::AppHarness &app) {
            return app.waitUntil([&] { return !app.server().requestsTo(QStringLiteral("/v1/profile/me")).empty(); })
                && app.currentRoute() == QLatin1String("/custom_splash_screen");
        },
})
