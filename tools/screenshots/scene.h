#pragma once

// Scenes of the screenshot program. Each feature adds its scenes in a file of its own,
// tools/screenshots/scenes/<feature>.cpp, with QRV_SCENE; the program picks up every file there.
//
//   QRV_SCENE(upgrader, {
//       .name = "upgrader",
//       .route = "/login_screen",
//       .show = [](harness::AppHarness &app) { return app.open("/upgrader_screen"); },
//   })
//
// For every picture the program makes a fresh console on a manual clock, runs `prepare`, starts
// the console with the language and the theme of that picture stored in its box and `staff`
// signed in, waits for `route`, runs `show`, lets the clock settle (one second of frames) and
// renders the 1280 × 720 window into <out>/<language>/<light|dark>/<name>.png.

#include "app_harness.h"

#include <functional>
#include <optional>
#include <vector>

namespace screenshots {

struct Scene {
    // The picture's file name without ".png": lower case words joined by hyphens.
    QString name = {};
    // Who is signed in when the console starts (nobody: the splash opens the login screen).
    std::optional<harness::Staff> staff = std::nullopt;
    // The route the splash screen opens, which the start waits for.
    QString route = {};
    // Before the start: scripted answers and data of the back end, stored values.
    std::function<void(harness::AppHarness &)> prepare = {};
    // After the start: brings the console from `route` to the state to show (another route, a
    // dialog, data) and answers whether it got there.
    std::function<bool(harness::AppHarness &)> show = {};
    // How long the clock runs after `show` before the picture is taken.
    harness::milliseconds settle{1000};
};

// Adds a scene to the program (at static initialisation). Answers true.
bool addScene(Scene scene);
// Every scene, sorted by name.
std::vector<Scene> scenes();

} // namespace screenshots

#define QRV_SCENE(id, ...)                                                                                   \
    namespace {                                                                                              \
    [[maybe_unused]] const bool qrv_scene_##id = screenshots::addScene(screenshots::Scene __VA_ARGS__);     \
    }
