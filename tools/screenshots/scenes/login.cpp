// The login screen: both steps and the country selector.

#include "scene.h"

#include "widget/kit_context.h"

#include <tk/shell/shell.h>

#include <QLineEdit>

namespace {

// Every scene in this file starts on this route with nobody signed in.
const QString kLogin = QStringLiteral("/login_screen");

// Fails if the picker never appears after the click on the selector.
bool openCountries(harness::AppHarness &app)
{
    app.click(app.find(QStringLiteral("country-selector")));
    return app.waitUntil([&] { return app.find(QStringLiteral("country-picker")) != nullptr; });
}

// Italy and a number, picked and typed as a member would.
bool fillPhone(harness::AppHarness &app)
{
    if (!openCountries(app))
        return false;
    // By its name in the language shown, as a member of that language would look for it.
    app.type(app.find(QStringLiteral("onboarding-phone.area-search")),
             kit::translate(app.shell()->currentWidget(), QStringLiteral("country.IT")));
    // Return picks from the search results, after which the picker closes. settle lets that happen
    // before the check below.
    app.press(Qt::Key_Return);
    app.settle();
    if (app.find(QStringLiteral("country-picker")))
        return false; // nothing found, nothing picked
    // Typed only after the picker has closed, so Italy is already the chosen country.
    app.type(app.find(QStringLiteral("phone-number")), QStringLiteral("3331234567"));
    return true;
}

} // namespace

// No show step, so the shot is the screen just as the route opens it.
QRV_SCENE(login_phone, {
    .name = "login-phone",
    .route = kLogin,
})

QRV_SCENE(login_phone_filled, {
    .name = "login-phone-filled",
    .route = kLogin,
    .show = fillPhone,
})

QRV_SCENE(login_code, {
    .name = "login-code",
    .route = kLogin,
    .show =
        [](harness::AppHarness &app) {
            if (!fillPhone(app))
                return false;
            // The code is typed right after the click, with no wait in between. The scene's result
            // is only whether the code field exists.
            app.click(app.find(QStringLiteral("login.button-login")));
            app.type(app.find(QStringLiteral("security-code")), QStringLiteral("QRV7"));
            return app.find(QStringLiteral("security-code")) != nullptr;
        },
})

QRV_SCENE(login_countries, {
    .name = "login-countries",
    .route = kLogin,
    .show = openCountries,
})

QRV_SCENE(login_countries_search, {
    .name = "login-countries-search",
    .route = kLogin,
    .show =
        [](harness::AppHarness &app) {
            if (!openCountries(app))
                return false;
            app.type(app.find(QStringLiteral("onboarding-phone.area-search")),
                     kit::translate(app.shell()->currentWidget(), QStringLiteral("country.IT")).left(4));
            return true;
        },
})

QRV_SCENE(login_countries_no_results, {
    .name = "login-countries-no-results",
    .route = kLogin,
    .show =
        [](harness::AppHarness &app) {
            if (!openCountries(app))
                return false;
            // A string that matches no country, so the picker's no-results text is expected.
            app.type(app.find(QStringLiteral("onboarding-phone.area-search")), QStringLiteral("xyzzy"));
            return app.find(QStringLiteral("general.text.no-results")) != nullptr;
        },
})
