#pragma once

#include <tk/platform/firebase_core.h>
#include <tk/state.h>

#include <QCoro/QCoroTask>

#include <vector>

namespace app {

// What start-up takes from the build settings, and what the development harness, which runs the
// same start-up in-process against a back end of its own, puts in their place.
struct StartOptions {
    // host:port of the authentication emulator; empty: the service itself.
    QString authEmulatorHost;
    // Added to the root scope after the application's own overrides.
    std::vector<tk::Override> overrides;
};

// The application's entry routine, run once when the engine has loaded the library: prepares the
// window, the authentication service and the key-value store, then hands over to the root state
// scope around MyApp. A step that must succeed and fails ends the run with a clear message.
QCoro::Task<> main();
// The same start-up with `options`.
QCoro::Task<> start(StartOptions options);

// The authentication service's options of this build.
tk::FirebaseOptions firebaseOptions();

} // namespace app
