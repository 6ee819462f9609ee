#pragma once

#include <tk/theme_data.h>

#include <QString>

#include <functional>

class QWidget;

// What every kit element reads from the window it is shown in: the theme in force (the light theme
// when no shell runs), whether it is the dark one, and the texts of translation keys.
namespace kit {

const tk::ThemeData &theme(const QWidget *widget);
bool isDark(const QWidget *widget);
QString translate(const QWidget *widget, const QString &key);
// Calls `changed` (with `widget` as context) whenever the shell's theme changes.
void onThemeChanged(QWidget *widget, std::function<void()> changed);

} // namespace kit
