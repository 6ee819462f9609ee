#pragma once

#include <tk/theme_data.h>

#include <QColor>
#include <QMap>

// A colour with its ten shades keyed 50, 100, 200 … 900.
struct MaterialColor {
    QColor primary;
    QMap<int, QColor> shades;
    QColor operator[](int key) const { return shades.value(key); }
};

MaterialColor createMaterialColor(const QColor &color);

class CustomTheme {
public:
    static const tk::ThemeData &normalTheme();
    static const tk::ThemeData &darkTheme();
};
