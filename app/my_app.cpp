#include "my_app.h"

#include "app_routes.h"
#include "core/providers/theme/theme_provider.h"
#include "localization/app_localization.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"

#include <tk/engine.h>
#include <tk/shell/shell.h>

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QList<tk::Locale> &supportedLocales()
{
    static const QList<tk::Locale> locales{
        tk::Locale(QStringLiteral("it"), QStringLiteral("IT")), tk::Locale(QStringLiteral("zh"), QStringLiteral("CN")),
        tk::Locale(QStringLiteral("fr"), QStringLiteral("FR")), tk::Locale(QStringLiteral("en"), QStringLiteral("US")),
        tk::Locale(QStringLiteral("ja"), QStringLiteral("JA")), tk::Locale(QStringLiteral("es"), QStringLiteral("ES")),
        tk::Locale(QStringLiteral("pt"), QStringLiteral("PT")), tk::Locale(QStringLiteral("pt"), QStringLiteral("BR")),
        tk::Locale(QStringLiteral("de"), QStringLiteral("DE")), tk::Locale(QStringLiteral("ar"), QStringLiteral("AR")),
        tk::Locale(QStringLiteral("ru"), QStringLiteral("RU")),
    };
    return locales;
}

// The first frame shows the splash screen's logo and no text, so the fonts are made ready after
// it: finding the installed families costs the font configuration's whole start. A screen built
// sooner (a test may open one at once) makes them ready itself.
QList<tk::RouteDefinition> routesWithFonts()
{
    QList<tk::RouteDefinition> routes = AppRoutesOfficial::pages();
    for (tk::RouteDefinition &route : routes)
        if (route.name != AppRoutesOfficial::customSplashScreen)
            route.builder = [builder = route.builder] {
                AppFonts::ensureLoaded();
                return builder();
            };
    return routes;
}

} // namespace

MyAppState::MyAppState(MyApp &app) : _app(app), _scope(app.container(), [this] { build(); })
{
    _scope.rebuild();
}

void MyAppState::build()
{
    const tk::ThemeMode mode = _scope.watch(themeModeProvider);
    if (_shell) {
        _shell->setThemeMode(mode);
        return;
    }
    // Screens are built before the shell takes them in, and a line edit lays its text out as it is
    // constructed: with the application's font, which is therefore the shell's text style. Left as
    // the platform's default family, it would cost a search through every installed font for a
    // text that is never drawn in it.
    QApplication::setFont(CustomTheme::normalTheme().textTheme.bodyMedium.font());
    _shell = new tk::Shell(&_app);
    _app.layout()->addWidget(_shell);
    _shell->setTitle(QStringLiteral("Quorvin Net"));
    _shell->setRoutes(routesWithFonts());
    _shell->setInitialRoute(AppRoutesOfficial::customSplashScreen);
    _shell->setTheme(CustomTheme::normalTheme());
    _shell->setDarkTheme(CustomTheme::darkTheme());
    _shell->setThemeMode(mode);
    _shell->setThemeAnimationDuration(tk::milliseconds(200));
    _shell->setTransitionDuration(tk::milliseconds(300));
    AppLocalization::registerWith(*_shell);
    _shell->setSupportedLocales(supportedLocales());
    _shell->start();
}

MyApp::MyApp(tk::ProviderContainer &container, QWidget *parent) : QWidget(parent), _container(container)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _state = std::make_unique<MyAppState>(*this);
    if (tk::Engine *engine = tk::Engine::current())
        // A turn later than the work the engine runs after the first frame: the key store's first
        // request has gone out by then, and while it is being answered the fonts load and, a turn
        // later, the tables of the current language are built (the splash has set the stored
        // language by then; the first text that needs them comes only once it has decided, and
        // every screen it can open has text).
        engine->afterFirstFrame(this, [this] {
            QTimer::singleShot(0, this, [this] {
                AppFonts::ensureLoaded();
                QTimer::singleShot(0, this, [this] {
                    if (const tk::Shell *built = shell())
                        AppLocalization::prepareTables(*built);
                });
            });
        });
    else
        AppFonts::ensureLoaded();
}

MyApp::~MyApp() = default;
