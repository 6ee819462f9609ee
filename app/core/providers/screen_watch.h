#pragma once

#include <tk/state.h>

#include <functional>
#include <memory>

class QWidget;
struct ThemeRoles;

// Gives a screen its watch scope on the root state scope in `scope`, then runs `build`, and runs it
// again whenever what it watched changes. Outside a root scope (a screen shown on its own) `scope`
// stays empty and `build` runs once.
void watchScreen(QWidget *screen, std::unique_ptr<tk::WatchScope> &scope, const std::function<void()> &build);

// The theme roles of the mode in force (`themeModeProvider`), watched through `scope`, so that a
// change of the mode runs the build again. Without a scope, those of the shell's mode.
const ThemeRoles &watchThemeRoles(tk::WatchScope *scope, const QWidget *widget);

// For an element that has no build of its own: calls `apply` with the theme roles now and again
// after every change of the theme mode, watched in `scope` (which the element keeps). Outside a
// root scope it follows the shell's theme mode instead.
void followThemeRoles(QWidget *widget, std::unique_ptr<tk::WatchScope> &scope,
                      std::function<void(const ThemeRoles &)> apply);
