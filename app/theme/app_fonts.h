#pragma once

#include <QFont>
#include <QString>

// The fonts of the asset bundle: Lato for every text style and the icon font whose solid glyphs
// are addressed by code point.
class AppFonts {
public:
    // Makes Lato available once (the installed family, else the bundled copies); later calls do
    // nothing. Needs a QGuiApplication. Whatever lays out text in Lato calls it first (the kit's
    // text elements, the builders of the screens); the console calls it after its first frame.
    static void ensureLoaded();
    // True when Lato is available to the text styles.
    static bool hasLato();
    // The icon font's solid style at `pixelSize` (the font is registered at the first call).
    static QFont solidIconFont(double pixelSize);
    // The text of one glyph of the icon font (for example 0xF071, the warning triangle).
    static QString glyph(char32_t codePoint) { return QString::fromUcs4(&codePoint, 1); }
};
