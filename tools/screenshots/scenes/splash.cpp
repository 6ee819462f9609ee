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

// The splash screen's way out of a profile it can never read (here a member of another kind): the
// login screen, with the error message.
QRV_SCENE(splash_unreadable_profile, {
    .name = "splash-unreadable-profile",
    .staff = harness::Staff::complete,
    .route = "/login_screen",
    .prepare =
        [](harness::AppHarness &app) {
            app.server().answer("GET", QStringLiteral("/v1/profile/me"), 200,
                                {{"data", {{"user", {{"id", "not a number"}}}}}}, 0);
        },
    .show = [](harness::AppHarness &app) { return app.waitUntil([&] { return !app.messages().isEmpty(); }); },
})
