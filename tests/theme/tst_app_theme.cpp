/*
 * Checks the app's colour and size helpers: hex parsing in ColorConstant::fromHex, the named
 * colours, the ten-shade swatches that createMaterialColor builds, the light and dark ThemeData
 * and ThemeRoles that CustomTheme hands out, and the scaling done by getHorizontalSize,
 * getVerticalSize and getMargin. Each data-driven slot is paired with a `_data` method that adds
 * rows, and the slot fetches each row's columns by name, so both must use the same column names
 * and types.
 */
#include "theme/app_theme.h"
#include "utils/color_constant.h"
#include "utils/size_utils.h"

#include <QtTest>

// Registers the pointer-to-member type so a QTest column can hold it; each roles row then names
// one ThemeRoles field, and roles() reads that field from both modes' roles with `.*`.
Q_DECLARE_METATYPE(QColor ThemeRoles::*)

class TestAppTheme : public QObject {
    Q_OBJECT
private slots:
    // Six digits get an opaque alpha of 0xff. Eight digits carry alpha first, as AARRGGBB, so
    // "80d8c587" gives 0x80d8c587. The leading # is optional and case does not matter.
    void fromHexForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRgb>("argb");
        QTest::newRow("with sign") << "#ffffff" << QRgb(0xffffffff);
        QTest::newRow("without sign") << "ffffff" << QRgb(0xffffffff);
        QTest::newRow("upper case") << "#FFFFFF" << QRgb(0xffffffff);
        QTest::newRow("mixed case") << "#B2B2B2" << QRgb(0xffb2b2b2);
        QTest::newRow("alpha 00") << "#00d8c587" << QRgb(0x00d8c587);
        QTest::newRow("alpha 80, no sign") << "80d8c587" << QRgb(0x80d8c587);
    }
    void fromHexForms()
    {
        QFETCH(QString, text);
        QFETCH(QRgb, argb);
        QCOMPARE(ColorConstant::fromHex(text).rgba(), argb);
    }

    // Each bad form must throw std::invalid_argument rather than yield some colour; an empty
    // string is one of them.
    void fromHexRejectsBadDigits()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ColorConstant::fromHex(QStringLiteral("#gg0000")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ColorConstant::fromHex(QString()));
        // Forms a lenient number parser would take.
        for (const char *text : {"#-fffff", " ffffff", "0xffffff", "#ff ffff"})
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ColorConstant::fromHex(QString::fromLatin1(text)));
    }

    void namedColours()
    {
        QCOMPARE(ColorConstant::goldQuorvin().rgba(), QRgb(0xffd8c587));
        QCOMPARE(ColorConstant::lighGoldQuorvin().rgba(), QRgb(0xffebdca4));
        QCOMPARE(&ColorConstant::redQuorvin(), &ColorConstant::redQuorvin()); // built once
    }

    // Expected shades for keys 50 to 900. From 600 on, each channel of the 500 shade is scaled by
    // 0.9, 0.8, 0.7 and 0.6 and truncated: 0x74 × 0.9 = 104.4 gives 0x68, and 255 × 0.9 = 229.5
    // gives 0xe5. Shades 400 to 100 lie 10%, 20%, 30% and 40% of the way to white, rounded: 0x74 +
    // 0.1 × (255 − 0x74) = 129.9 gives 0x82.
    void swatches_data()
    {
        QTest::addColumn<QColor>("source");
        QTest::addColumn<QStringList>("shades");
        QTest::newRow("green") << ColorConstant::greenQuorvin()
                               << QStringList{"#b3dfd8", "#acdcd4", "#9ed6cd", "#90d0c6", "#82cabf",
                                              "#74c4b8", "#68b0a6", "#5d9d93", "#518981", "#46766e"};
        QTest::newRow("white") << ColorConstant::whiteA700()
                               << QStringList{"#ffffff", "#ffffff", "#ffffff", "#ffffff", "#ffffff",
                                              "#ffffff", "#e5e5e5", "#cccccc", "#b2b2b2", "#999999"};
    }
    // shades.keys() must list exactly the ten keys in ascending order. swatch[key] reads one
    // shade, and it is compared by its #rrggbb name, so alpha is not checked here.
    void swatches()
    {
        QFETCH(QColor, source);
        QFETCH(QStringList, shades);
        const MaterialColor swatch = createMaterialColor(source);
        QCOMPARE(swatch.primary, source);
        const int keys[] = {50, 100, 200, 300, 400, 500, 600, 700, 800, 900};
        QCOMPARE(swatch.shades.keys(), QList<int>(std::begin(keys), std::end(keys)));
        for (int i = 0; i < 10; ++i)
            QCOMPARE(swatch[keys[i]].name(), shades.at(i));
    }

    // Spot checks of the two themes. The dark one changes the page colour, the snack bar and the
    // label text colour, but it shares the light colour scheme.
    void themes()
    {
        const tk::ThemeData &light = CustomTheme::normalTheme();
        const tk::ThemeData &dark = CustomTheme::darkTheme();
        QCOMPARE(light.primaryColor, ColorConstant::greenQuorvin());
        QCOMPARE(dark.scaffoldBackgroundColor, QColor(0x21, 0x21, 0x21));
        QCOMPARE(light.snackBarBackgroundColor, ColorConstant::backgroundGreyQuorvin());
        QCOMPARE(dark.snackBarBackgroundColor, ColorConstant::blackLightQuorvin());
        // The dark theme keeps the light colour scheme.
        QCOMPARE(dark.colorScheme.brightness, tk::Brightness::Light);
        QCOMPARE(dark.colorScheme.primary, light.colorScheme.primary);
        QCOMPARE(dark.colorScheme.secondary, ColorConstant::greenQuorvin());
        QCOMPARE(light.textTheme.titleMedium.weight, 700);
        QCOMPARE(light.textTheme.bodyMedium.color, ColorConstant::greyQuorvin());
        QCOMPARE(dark.textTheme.labelMedium.color, QColor(Qt::white));
        QCOMPARE(light.textTheme.displayLarge.family, QStringLiteral("Lato"));
        // A selection colour that is half transparent: alpha 128 of 255.
        QCOMPARE(light.selectionColor.alpha(), 128);
    }

    // The roles the screens pick by mode, against the colours the design gives them.
    void roles_data()
    {
        // One row per role: the member pointer, then the colour the role must have in light mode
        // and in dark mode.
        QTest::addColumn<QColor ThemeRoles::*>("role");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        QTest::newRow("side panel") << &ThemeRoles::sidePanel << QColor("#FFFCED") << QColor("#363636");
        QTest::newRow("icon") << &ThemeRoles::icon << QColor("#8C8C8C") << QColor("#ffffff");
        QTest::newRow("disc") << &ThemeRoles::disc << QColor("#ffffff") << QColor("#212121");
        QTest::newRow("unselected chip") << &ThemeRoles::chipUnselected << QColor("#ffffff") << QColor("#363636");
        QTest::newRow("chip gold") << &ThemeRoles::chipGold << QColor("#F9F2D7") << QColor("#d8c587");
        QTest::newRow("suspended icon") << &ThemeRoles::suspendedIcon << QColor("#8C8C8C") << QColor("#d8c587");
    }

    void roles()
    {
        QFETCH(QColor ThemeRoles::*, role);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        QCOMPARE(CustomTheme::roles(tk::ThemeMode::Light).*role, light);
        QCOMPARE(CustomTheme::roles(tk::ThemeMode::Dark).*role, dark);
    }

    // Each mode's roles carry their own mode and the paths of the logo assets; the dark mode uses
    // the white variants.
    void roleAssetsAndModes()
    {
        const ThemeRoles &light = CustomTheme::roles(tk::ThemeMode::Light);
        const ThemeRoles &dark = CustomTheme::roles(tk::ThemeMode::Dark);
        QCOMPARE(light.mode, tk::ThemeMode::Light);
        QCOMPARE(dark.mode, tk::ThemeMode::Dark);
        QCOMPARE(light.wordMark, QStringLiteral("assets/svg/logo-bar.svg"));
        QCOMPARE(dark.wordMark, QStringLiteral("assets/svg/logo-bar-white.svg"));
        QCOMPARE(light.logoIcon, QStringLiteral("assets/svg/logo-icon.svg"));
        QCOMPARE(dark.logoIcon, QStringLiteral("assets/svg/logo-icon-white.svg"));
        // The disc is the page colour of its theme.
        QCOMPARE(dark.disc, CustomTheme::of(tk::ThemeMode::Dark).scaffoldBackgroundColor);
        QCOMPARE(light.disc, CustomTheme::of(tk::ThemeMode::Light).scaffoldBackgroundColor);
    }

    // Vertical sizes are scaled by 720/676, while a horizontal 23 stays 23. For example, 10 × 720
    // / 676 = 10.650887573964496, and 676 maps to exactly 720.
    void sizes()
    {
        QCOMPARE(getHorizontalSize(23), 23.0);
        QCOMPARE(getVerticalSize(0), 0.0);
        QCOMPARE(getVerticalSize(10), 10.650887573964496);
        QCOMPARE(getVerticalSize(12), 12.781065088757396);
        QCOMPARE(getVerticalSize(15), 15.976331360946746);
        QCOMPARE(getVerticalSize(24), 25.562130177514792);
        QCOMPARE(getVerticalSize(676), 720.0);
        // getMargin(10, 12) gives a top of getVerticalSize(12) and zero right and bottom. A bottom
        // set through the designated initializer is scaled as well: 24 becomes 25.562130177514792.
        const QMarginsF m = getMargin(10, 12);
        QCOMPARE(m.right(), 0.0);
        QCOMPARE(m.bottom(), 0.0);
        QCOMPARE(m.top(), 12.781065088757396);
        QCOMPARE(getMargin(1, 2, {.right = {}, .bottom = 24}).bottom(), 25.562130177514792);
    }
};

QTEST_GUILESS_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
