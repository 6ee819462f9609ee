/*
 * Checks that a RoleFill bound to the side-panel role tracks the theme mode. It starts the harness
 * in light mode, then switches the mode through the provider's notifier to dark and back to light,
 * checking both the stored colour and the drawn colour after each switch.
 */
#include "app_harness.h"
#include "core/providers/theme/theme_provider.h"
#include "theme/app_theme.h"
#include "utils/color_constant.h"
#include "widget/role_fill.h"

#include <QtTest>

// A fill in the console follows the theme mode the settings page sets, while it is shown.
class TestRoleFill : public QObject {
    Q_OBJECT
private slots:
    void followsTheThemeMode()
    {
        harness::AppHarness app;
        QVERIFY2(app.startAt(QStringLiteral("/login_screen"), {.theme = tk::ThemeMode::Light}),
                 qPrintable(app.failure()));
        RoleFill fill(&ThemeRoles::sidePanel);
        fill.resize(20, 20);
        // Samples the centre of the 20x20 grab, so the check covers what paint produced, not only
        // color().
        const auto painted = [&] { return fill.grab().toImage().pixelColor(10, 10); };
        QCOMPARE(fill.color(), ColorConstant::selectGoldQuorvin());
        QCOMPARE(painted(), ColorConstant::selectGoldQuorvin());
        for (const auto &[mode, colour] : {std::pair{tk::ThemeMode::Dark, ColorConstant::blackLightQuorvin()},
                                           std::pair{tk::ThemeMode::Light, ColorConstant::selectGoldQuorvin()}}) {
            app.container().read(themeModeProvider.notifier())->setState(mode);
            // Lets the mode change reach the fill before the comparisons.
            app.settle();
            QCOMPARE(fill.color(), colour);
            QCOMPARE(painted(), colour);
        }
    }
};

QTEST_MAIN(TestRoleFill)
#include "tst_role_fill.moc"
