#pragma once

#include <tk/state.h>

#include <functional>
#include <memory>

class QWidget;

// Gives a screen its watch scope on the root state scope in `scope`, then runs `build`, and runs it
// again whenever what it watched changes. Outside a root scope (a screen shown on its own) `scope`
// stays empty and `build` runs once.
void watchScreen(QWidget *screen, std::unique_ptr<tk::WatchScope> &scope, const std::function<void()> &build);

// Whether the theme mode is dark: watched through `scope` when there is one, else the shell's.
bool watchDarkMode(tk::WatchScope *scope, const QWidget *widget);
