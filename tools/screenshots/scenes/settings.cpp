// The settings page, as the home shell shows it, and its language picker.

#include "scene.h"

#include "features/settings/views/settings_screen.h"
#include "features/settings/widgets/select_language.h"

#include <tk/shell/shell.h>

namespace {

// The settings page through the side bar's menu.
bool showSettings(harness::AppHarness &app)
{
    app.click(app.find(QStringLiteral("settings.title")));
    return app.waitUntil([&] { return app.find(SelectLanguage::kName) != nullptr; });
}

} // namespace

QRV_SCENE(settings, {
    .name = "settings",
    .staff = harness::Staff::complete,
    .route = "/home_screen",
    .show = showSettings,
})

QRV_SCENE(settings_picker, {
    .name = "settings-picker",
    .staff = harness::Staff::complete,
    .route = "/home_screen",
    .show =
        [](harness::AppHarness &app) {
            if (!showSettings(app))
                return false;
            app.click(app.find(SelectLanguage::kName));
            return app.find(QStringLiteral("languagePicker")) != nullptr;
        },
})
