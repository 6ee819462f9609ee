#pragma once

#include "tk/export.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QString>

namespace tk {

enum class Brightness { Light, Dark };
enum class ThemeMode { Light, Dark };

// One text style: colour (invalid = inherit from the surrounding text), size in logical pixels,
// weight (400 regular, 500 medium, 700 bold) and family.
struct TK_EXPORT TextStyle {
    QColor color;
    double fontSize = 14;
    int weight = 400;
    QString family;

    // A QFont of this style: pixel size, weight and family.
    QFont font() const;
};

// The toolkit's text theme: the styles that screens and kit elements read by name.
struct TK_EXPORT TextTheme {
    TextStyle displayLarge{{}, 57, 400, {}};
    TextStyle displayMedium{{}, 45, 400, {}};
    TextStyle displaySmall{{}, 36, 400, {}};
    TextStyle headlineLarge{{}, 32, 400, {}};
    TextStyle headlineMedium{{}, 28, 400, {}};
    TextStyle headlineSmall{{}, 24, 400, {}};
    TextStyle titleLarge{{}, 22, 400, {}};
    TextStyle titleMedium{{}, 16, 500, {}};
    TextStyle titleSmall{{}, 14, 500, {}};
    TextStyle bodyLarge{{}, 16, 400, {}};
    TextStyle bodyMedium{{}, 14, 400, {}};
    TextStyle bodySmall{{}, 12, 400, {}};
    TextStyle labelLarge{{}, 14, 500, {}};
    TextStyle labelMedium{{}, 12, 500, {}};
    TextStyle labelSmall{{}, 11, 500, {}};

    // Sets `family` on every style.
    void applyFamily(const QString &family);
};

struct TK_EXPORT ColorScheme {
    Brightness brightness = Brightness::Light;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor onBackground;
    QColor error;
    QColor onError;
};

// A theme: the role values that the toolkit's views and the application's elements read. The
// application builds its light and dark themes; the shell hands out the one in force.
struct TK_EXPORT ThemeData {
    Brightness brightness = Brightness::Light;
    QColor primaryColor;
    QMap<int, QColor> primarySwatch; // shades keyed 50, 100, 200 … 900
    ColorScheme colorScheme;

    QColor scaffoldBackgroundColor; // page background
    QColor dialogBackgroundColor;
    QColor appBarBackgroundColor;
    Brightness statusBarIconBrightness = Brightness::Dark;
    QColor snackBarBackgroundColor;
    QColor bottomSheetBackgroundColor;
    QColor inputFillColor;
    QColor bottomNavigationBackgroundColor;
    QColor textButtonForegroundColor;
    TextStyle textButtonLabelStyle;
    QColor dividerColor;
    double dividerThickness = 1;
    QColor cursorColor;
    QColor selectionColor;
    QColor selectionHandleColor;
    QColor disabledColor{0x61, 0x61, 0x61, 0x61};

    TextTheme textTheme;
};

} // namespace tk
