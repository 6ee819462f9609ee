/*
 * Blends two themes by a fraction t. Colours are mixed channel by channel and numbers linearly,
 * while fields with no numeric blend switch from a to b at t = 0.5. blendThemes starts from a
 * whole copy of the side that pick chooses, then overwrites each field it knows how to
 * interpolate, so any field it does not list switches at the half-way point. Colour schemes and
 * text themes are mixed through tables of member pointers, one helper per nested type.
 */
#include "tk/shell/theme_blend.h"

namespace tk {

namespace {
QColor mix(const QColor &a, const QColor &b, double t)
{
    // With either colour invalid there is nothing to interpolate, so the colour switches at
    // half-way like a non-numeric field, and an invalid colour can come out.
    if (!a.isValid() || !b.isValid())
        return t < 0.5 ? a : b;
    // Works on float channels: at t = 0.25, a red of 0 towards 1 gives 0.25.
    const auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

template <typename T>
T pick(const T &a, const T &b, double t)
{
    return t < 0.5 ? a : b;
}

TextStyle mix(const TextStyle &a, const TextStyle &b, double t)
{
    TextStyle s;
    s.color = mix(a.color, b.color, t);
    s.fontSize = mix(a.fontSize, b.fontSize, t);
    // Interpolated as a double, then rounded: 400 to 700 at t = 0.5 gives 550.
    s.weight = int(qRound(mix(double(a.weight), double(b.weight), t)));
    s.family = pick(a.family, b.family, t);
    return s;
}

TextTheme mix(const TextTheme &a, const TextTheme &b, double t)
{
    TextTheme r;
    // r starts default-constructed, so a TextStyle member of TextTheme missing from this table
    // keeps its default value rather than a blend.
    TextStyle TextTheme::*const styles[] = {
        &TextTheme::displayLarge, &TextTheme::displayMedium, &TextTheme::displaySmall,
        &TextTheme::headlineLarge, &TextTheme::headlineMedium, &TextTheme::headlineSmall,
        &TextTheme::titleLarge, &TextTheme::titleMedium, &TextTheme::titleSmall,
        &TextTheme::bodyLarge, &TextTheme::bodyMedium, &TextTheme::bodySmall,
        &TextTheme::labelLarge, &TextTheme::labelMedium, &TextTheme::labelSmall,
    };
    for (auto style : styles)
        r.*style = mix(a.*style, b.*style, t);
    return r;
}

ColorScheme mix(const ColorScheme &a, const ColorScheme &b, double t)
{
    ColorScheme r;
    r.brightness = pick(a.brightness, b.brightness, t);
    // As with text styles, a colour missing from this table stays at ColorScheme's default.
    QColor ColorScheme::*const colors[] = {
        &ColorScheme::primary, &ColorScheme::onPrimary, &ColorScheme::secondary, &ColorScheme::onSecondary,
        &ColorScheme::surface, &ColorScheme::onSurface, &ColorScheme::background, &ColorScheme::onBackground,
        &ColorScheme::error, &ColorScheme::onError,
    };
    for (auto color : colors)
        r.*color = mix(a.*color, b.*color, t);
    return r;
}
} // namespace

ThemeData blendThemes(const ThemeData &a, const ThemeData &b, double t)
{
    // The ends come back unchanged, and t outside 0..1 is clamped this way rather than
    // extrapolated.
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    // Fields not overwritten below keep the chosen side's value.
    ThemeData r = pick(a, b, t);
    r.primaryColor = mix(a.primaryColor, b.primaryColor, t);
    r.primarySwatch.clear();
    // Keys come from b alone: a key absent from a mixes b's colour with itself, so it stays b's,
    // and keys found only in a are dropped.
    for (auto it = b.primarySwatch.cbegin(); it != b.primarySwatch.cend(); ++it)
        r.primarySwatch.insert(it.key(), mix(a.primarySwatch.value(it.key(), it.value()), it.value(), t));
    r.colorScheme = mix(a.colorScheme, b.colorScheme, t);
    QColor ThemeData::*const colors[] = {
        &ThemeData::scaffoldBackgroundColor, &ThemeData::dialogBackgroundColor,
        &ThemeData::appBarBackgroundColor, &ThemeData::snackBarBackgroundColor,
        &ThemeData::bottomSheetBackgroundColor, &ThemeData::inputFillColor,
        &ThemeData::bottomNavigationBackgroundColor, &ThemeData::textButtonForegroundColor,
        &ThemeData::dividerColor, &ThemeData::cursorColor, &ThemeData::selectionColor,
        &ThemeData::selectionHandleColor, &ThemeData::disabledColor,
    };
    for (auto color : colors)
        r.*color = mix(a.*color, b.*color, t);
    r.textButtonLabelStyle = mix(a.textButtonLabelStyle, b.textButtonLabelStyle, t);
    r.dividerThickness = mix(a.dividerThickness, b.dividerThickness, t);
    r.textTheme = mix(a.textTheme, b.textTheme, t);
    return r;
}

} // namespace tk
