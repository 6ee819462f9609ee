#pragma once

// Scenes of the screenshot program. Each feature adds its scenes in a file of its own,
// tools/screenshots/scenes/<feature>.cpp, with QRV_SCENE; the program picks up every file there.
//
//   QRV_SCENE(upgrader, {
//       .name = "upgrader",
//       .show = [](harness::AppHarness &app) {
//           return app.waitForRoute("/login_screen") && app.open("/upgrader_screen");
//       },
//   })
//
// For every picture the program starts a fresh console on a manual clock, with the language and
// the theme of that picture stored in its box, runs `prepare` before the start and `show` after
// it, lets the clock settle (one second of frames) and renders the 1280 × 720 window into
// <out>/<language>/<light|dark>/<name>.png.

#include "app_harness.h"

#include <functional>
#include <vector>

namespace screenshots {

struct Scene {
    // The picture's file name without ".png": lower case words joined by hyphens.
    QString name = {};
    // Before the start: who is signed in, stored values, scripted answers of the back end.
    std::function<void(harness::AppHarness &)> prepare = {};
    // After the start: brings the console to the state to show (route, dialog, data) and answers
    // whether it got there.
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
