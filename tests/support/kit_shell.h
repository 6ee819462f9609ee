#pragma once

// A shell with the application's two themes and translations, for tests of screen elements.

#include "localization/app_localization.h"
#include "theme/app_theme.h"

#include <tk/clock.h>
#include <tk/shell/shell.h>

#include <QDir>
#include <QLabel>
#include <QWidget>

#include <memory>

namespace kittest {

inline std::unique_ptr<tk::Shell> makeShell(tk::ThemeMode mode = tk::ThemeMode::Light, QSize size = {1280, 720})
{
    auto shell = std::make_unique<tk::Shell>();
    shell->resize(size);
    shell->setTheme(CustomTheme::normalTheme());
    shell->setDarkTheme(CustomTheme::darkTheme());
    shell->setThemeAnimationDuration(tk::milliseconds(0));
    shell->setTransitionDuration(tk::milliseconds(0));
    shell->setRoutes({{QStringLiteral("/home"), [] { return new QWidget; }}});
    shell->setInitialRoute(QStringLiteral("/home"));
    AppLocalization::registerWith(*shell);
    shell->setLocale(tk::Locale(QStringLiteral("en"), QStringLiteral("US")));
    shell->setThemeMode(mode);
    shell->start();
    shell->show();
    return shell;
}

// A test's manual clock, installed, and a shell on it (torn down shell first).
struct ClockedShell {
    tk::ManualClock clock;
    tk::ScopedClock scoped{clock};
    std::unique_ptr<tk::Shell> shell = makeShell();
};

// `color` drawn over the opaque `background`.
inline QColor over(const QColor &color, const QColor &background)
{
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + background.redF() * (1 - a)),
                            float(color.greenF() * a + background.greenF() * (1 - a)),
                            float(color.blueF() * a + background.blueF() * (1 - a)));
}

// Whether a rendered pixel has the expected colour, within what antialiasing and rounding leave.
inline bool near(const QColor &pixel, const QColor &expected, int tolerance = 8)
{
    return qAbs(pixel.red() - expected.red()) <= tolerance && qAbs(pixel.green() - expected.green()) <= tolerance
        && qAbs(pixel.blue() - expected.blue()) <= tolerance;
}

// Where rendered pictures go: $QRV_TEST_OUTPUT/<folder>.
inline QString outputDir(const QString &folder)
{
    const QString root = qEnvironmentVariable("QRV_TEST_OUTPUT", QDir::tempPath());
    const QString dir = root + QLatin1Char('/') + folder;
    QDir().mkpath(dir);
    return dir;
}

} // namespace kittest
