// The settings page, as the home shell shows it, and its language picker.

#include "scene.h"

#include "features/settings/views/settings_screen.h"
#include "features/settings/widgets/select_language.h"

#include <tk/shell/shell.h>

namespace {

// The settings page through the side bar's menu.
bool showSettings(harness::AppHarness &app)
{
    if (!app.waitForRoute(QStringLiteral("/home_screen")))
        return false;
    app.click(app.find(QStringLiteral("settings.title")));
    return app.waitUntil([&] { return app.find(SelectLanguage::kName) != nullptr; });
}

void signInComplete(harness::AppHarness &app)
{
    app.signIn(harness::Staff::complete);
}

} // namespace

QRV_SCENE(settings, {
    .name = "settings",
    .prepare = signInComplete,
    .show = showSettings,
})

QRV_SCENE(settings_picker, {
    .name = "settings-picker",
    .prepare = signInComplete,
    .show =
        [](harness::AppHarness &app) {
            if (!showSettings(app))
                return false;
            app.click(app.find(SelectLanguage::kName));
            return app.find(QStringLiteral("languagePicker")) != nullptr;
        },
})
