#pragma once

#include <QCoro/QCoroTask>

// The application's entry routine: prepares the window, the authentication service and the
// key-value store, then hands over to the root state scope and the shell.
QCoro::Task<> main_();
