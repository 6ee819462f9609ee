// The settings page and its language picker, shown through a route of the scene's own.

#include "scene.h"

#include "features/settings/views/settings_screen.h"
#include "features/settings/widgets/select_language.h"

#include <tk/shell/shell.h>

namespace {

bool showSettings(harness::AppHarness &app)
{
    const QString route = QStringLiteral("/scene/settings_screen");
    if (!app.waitForRoute(QStringLiteral("/login_screen")))
        return false;
    app.shell()->addRoute({route, [] { return new SettingsScreen; }});
    return app.open(route);
}

} // namespace

QRV_SCENE(settings, {
    .name = "settings",
    .show = showSettings,
})

QRV_SCENE(settings_picker, {
    .name = "settings-picker",
    .show =
        [](harness::AppHarness &app) {
            if (!showSettings(app))
                return false;
            app.click(app.find(SelectLanguage::kName));
            return app.find(QStringLiteral("languagePicker")) != nullptr;
        },
})
