#pragma once

#include <QCoro/QCoroTask>

namespace app {

// The application's entry routine, run once when the engine has loaded the library: prepares the
// window, the authentication service and the key-value store, then hands over to the root state
// scope around MyApp. A step that must succeed and fails ends the run with a clear message.
QCoro::Task<> main();

} // namespace app
