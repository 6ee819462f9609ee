#include "my_app.h"

#include "app_routes.h"
#include "core/providers/theme/theme_provider.h"
#include "localization/app_localization.h"
#include "theme/app_theme.h"

#include <tk/shell/shell.h>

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
    _shell = new tk::Shell(&_app);
    _app.layout()->addWidget(_shell);
    _shell->setTitle(QStringLiteral("Quorvin Net"));
    _shell->setRoutes(AppRoutesOfficial::pages());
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
}

MyApp::~MyApp() = default;
