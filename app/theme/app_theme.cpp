/*
 * Builds the console's two ThemeData objects and two ThemeRoles sets, each only once, at its first
 * read, in a function-local static, and chooses between them by tk::ThemeMode. createMaterialColor
 * derives ten shades from one colour. buildTheme takes primarySwatch from the green swatch and the
 * colour scheme from the white one, and buildRoles picks each role's colour or logo path from
 * ColorConstant. The references that are returned stay valid for the rest of the program.
 */
#include "theme/app_theme.h"

#include "theme/app_fonts.h"
#include "utils/color_constant.h"

#include <cmath>

// Each shade moves every channel by |0.5 − s| of its distance: toward white while s < 0.5, toward
// black above it. For green's red channel 0x74 = 116 at s = 0.05, ds is 0.45 and the delta is 139
// × 0.45 = 62.55, which rounds to 63, giving 179. At s = 0.9, ds is −0.4 and the delta is −46.4,
// which rounds to −46, giving 70.
MaterialColor createMaterialColor(const QColor &color)
{
    MaterialColor swatch;
    swatch.primary = color;
    const double strengths[] = {0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    for (int i = 0; i < 10; ++i) {
        // 0.1 × i as the strengths are computed: in double precision, from i.
        const double s = i == 0 ? strengths[0] : 0.1 * i;
        const double ds = 0.5 - s;
        auto shade = [ds](int c) {
            const double delta = ds >= 0 ? (255 - c) * ds : c * ds;
            return (c + int(std::round(delta))) & 0xff; // round() takes halves away from zero
        };
        // The key is s × 1000 rounded, so 0.1 × 3 = 0.30000000000000004 still gives 300. The keys
        // run 50, 100 … 900.
        swatch.shades.insert(int(std::round(s * 1000)),
                             QColor(shade(color.red()), shade(color.green()), shade(color.blue())));
    }
    return swatch;
}

namespace {

const QColor kGrey900(0x21, 0x21, 0x21);
const QString kLato = QStringLiteral("Lato");

// Every role is a two-way choice on `dark`. The logo fields hold asset paths, not resource paths.
ThemeRoles buildRoles(bool dark)
{
    ThemeRoles roles;
    roles.mode = dark ? tk::ThemeMode::Dark : tk::ThemeMode::Light;
    roles.sidePanel = dark ? ColorConstant::blackLightQuorvin() : ColorConstant::selectGoldQuorvin();
    roles.icon = dark ? ColorConstant::whiteA700() : ColorConstant::greyQuorvin();
    roles.disc = dark ? kGrey900 : ColorConstant::whiteA700();
    roles.chipUnselected = dark ? ColorConstant::blackLightQuorvin() : ColorConstant::whiteA700();
    roles.chipGold = dark ? ColorConstant::goldQuorvin() : ColorConstant::chipGoldQuorvin();
    roles.pickedRow = dark ? ColorConstant::blackLightQuorvin() : ColorConstant::chipGoldQuorvin();
    roles.suspendedIcon = dark ? ColorConstant::goldQuorvin() : ColorConstant::greyQuorvin();
    roles.switchOff = dark ? ColorConstant::lightGreyQuorvin() : ColorConstant::greyQuorvin();
    roles.logoIcon = dark ? QStringLiteral("assets/svg/logo-icon-white.svg")
                          : QStringLiteral("assets/svg/logo-icon.svg");
    roles.wordMark = dark ? QStringLiteral("assets/svg/logo-bar-white.svg") : QStringLiteral("assets/svg/logo-bar.svg");
    return roles;
}

tk::ThemeData buildTheme(bool dark)
{
    tk::ThemeData theme;
    const MaterialColor primary = createMaterialColor(ColorConstant::greenQuorvin());
    const MaterialColor white = createMaterialColor(ColorConstant::whiteA700());
    const QColor page = dark ? kGrey900 : ColorConstant::whiteA700();

    // Both themes share one light colour scheme derived from the white swatch.
    theme.brightness = tk::Brightness::Light;
    theme.primaryColor = ColorConstant::greenQuorvin();
    theme.primarySwatch = primary.shades;
    theme.colorScheme.brightness = tk::Brightness::Light;
    theme.colorScheme.primary = white.primary;
    theme.colorScheme.onPrimary = Qt::black;
    theme.colorScheme.secondary = ColorConstant::greenQuorvin();
    theme.colorScheme.onSecondary = Qt::black;
    theme.colorScheme.surface = white[50];
    theme.colorScheme.onSurface = Qt::black;
    theme.colorScheme.background = white[200];
    theme.colorScheme.onBackground = Qt::black;
    theme.colorScheme.error = QColor(0xd3, 0x2f, 0x2f);
    theme.colorScheme.onError = Qt::white;

    theme.snackBarBackgroundColor = dark ? ColorConstant::blackLightQuorvin() : ColorConstant::backgroundGreyQuorvin();
    theme.appBarBackgroundColor = page;
    theme.statusBarIconBrightness = dark ? tk::Brightness::Light : tk::Brightness::Dark;
    theme.textButtonForegroundColor = Qt::white;
    if (dark)
        theme.textButtonLabelStyle = {Qt::white, 15, 400, kLato};
    theme.bottomSheetBackgroundColor = page;
    theme.inputFillColor = page;
    theme.bottomNavigationBackgroundColor = page;
    theme.scaffoldBackgroundColor = page;
    theme.dialogBackgroundColor = page;
    theme.dividerColor = Qt::transparent;
    theme.dividerThickness = 0;
    QColor selection = ColorConstant::goldQuorvin();
    // A half-transparent gold is shared by the cursor, the selection and the selection handles.
    selection.setAlphaF(0.5);
    theme.cursorColor = theme.selectionColor = theme.selectionHandleColor = selection;

    const QColor text = dark ? QColor(Qt::white) : ColorConstant::greyQuorvin();
    theme.textTheme.titleMedium = {text, 17, 700, {}};
    theme.textTheme.titleSmall = {text, 17, 500, {}};
    theme.textTheme.bodyLarge = {dark ? QColor(Qt::white) : QColor(), 18, 400, {}};
    theme.textTheme.bodyMedium = {text, 15, 400, {}};
    theme.textTheme.labelMedium = {dark ? QColor(Qt::white) : ColorConstant::lightGreyQuorvin(), 15, 400, {}};
    // The styles above leave their family empty; Lato is applied to them all at the end.
    theme.textTheme.applyFamily(kLato);
    return theme;
}

} // namespace

const tk::ThemeData &CustomTheme::normalTheme()
{
    // Built on the first call and returned by reference on every later call.
    static const tk::ThemeData theme = buildTheme(false);
    return theme;
}

const tk::ThemeData &CustomTheme::darkTheme()
{
    static const tk::ThemeData theme = buildTheme(true);
    return theme;
}

const tk::ThemeData &CustomTheme::of(tk::ThemeMode mode)
{
    // Any mode other than Dark gets the normal theme.
    return mode == tk::ThemeMode::Dark ? darkTheme() : normalTheme();
}

const ThemeRoles &CustomTheme::roles(tk::ThemeMode mode)
{
    // Both sets are built at the first call, whichever mode it asks for.
    static const ThemeRoles light = buildRoles(false);
    static const ThemeRoles dark = buildRoles(true);
    return mode == tk::ThemeMode::Dark ? dark : light;
}
