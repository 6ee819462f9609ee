#pragma once

#include <tk/theme_data.h>

#include <QColor>
#include <QMap>
#include <QString>

// A colour with its ten shades keyed 50, 100, 200 … 900.
struct MaterialColor {
    QColor primary;
    QMap<int, QColor> shades;
    QColor operator[](int key) const { return shades.value(key); }
};

MaterialColor createMaterialColor(const QColor &color);

// What the screens pick by the theme mode, named by what it is for. Both sets are built once, at
// their first read; a screen reads them through watchThemeRoles (core/providers/screen_watch.h),
// which also makes it follow a change of the mode.
struct ThemeRoles {
    tk::ThemeMode mode = tk::ThemeMode::Light;
    QColor sidePanel; // the home side bar, the members column, statistic cells, a country row under the pointer
    QColor icon; // icons and glyphs drawn on the page
    QColor disc; // inside the round event icons and the category badge: the page colour
    QColor chipUnselected; // an unselected filter chip
    QColor chipGold; // a selected chip given chipGoldQuorvin
    QColor pickedRow; // the picked row of the language picker
    QColor suspendedIcon; // the no-entry icon of a suspended member
    QColor switchOff; // the absent switch while off
    QString logoIcon; // the round logo
    QString wordMark; // the word mark beside the heart
};

class CustomTheme {
public:
    static const tk::ThemeData &normalTheme();
    static const tk::ThemeData &darkTheme();
    // The theme of a mode: normalTheme() or darkTheme().
    static const tk::ThemeData &of(tk::ThemeMode mode);
    static const ThemeRoles &roles(tk::ThemeMode mode);
};
