#pragma once

#include <tk/theme_data.h>

struct ThemeRoles;

#include <QString>
#include <Qt>

#include <functional>

class QWidget;

// What every kit element reads from the window it is shown in: the theme in force (the light theme
// when no shell runs), the theme roles of the shell's mode, and the texts of translation keys.
namespace kit {

const tk::ThemeData &theme(const QWidget *widget);
// For painting: the shell repaints its widgets when the theme changes. A build that picks roles
// reads them through watchThemeRoles instead, which follows the theme mode.
const ThemeRoles &roles(const QWidget *widget);
QString translate(const QWidget *widget, const QString &key);
// The direction a paragraph of `text` runs in: that of its first strong letter (right to left for
// Arabic), as Qt's text layout resolves it when nothing forces one. Painters that draw a text
// take it, so that a right-to-left text keeps its word order whatever the window's direction.
Qt::LayoutDirection directionOf(const QString &text);
// Calls `changed` (with `widget` as context) whenever the shell's theme changes: at every frame of
// the animated change, for what takes the theme's text styles and page colours as they blend. A
// pick by the theme mode (a role) follows the mode through watchThemeRoles or followThemeRoles.
void onThemeChanged(QWidget *widget, std::function<void()> changed);

} // namespace kit
