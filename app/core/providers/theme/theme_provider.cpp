/*
 * Works out the starting theme mode: a stored choice of light or dark wins, else the platform
 * palette decides.
 */
#include "core/providers/theme/theme_provider.h"

#include "core/services/storage/storage_service_provider.h"
#include "core/services/storage/storage_service.h"

#include <QGuiApplication>
#include <QPalette>

tk::ThemeMode _getSystemTheme()
{
    // The platform's appearance shows in its default palette: a dark window background means dark.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // For example, a window colour of lightness 0.2 gives dark, and one of 0.5 or more gives
    // light.
    return window.lightnessF() < 0.5 ? tk::ThemeMode::Dark : tk::ThemeMode::Light;
}

tk::ThemeMode themeModeFromStore(const StorageService &store)
{
    const QString key = QStringLiteral("themeSelectionKey");
    if (store.has(key)) {
        const std::optional<QString> value = store.getText(key);
        // Any other stored text, or none, falls through to the platform's mode.
        if (value == QLatin1String("1"))
            return tk::ThemeMode::Light;
        if (value == QLatin1String("2"))
            return tk::ThemeMode::Dark;
    }
    return _getSystemTheme();
}

const tk::StateProvider<tk::ThemeMode> themeModeProvider([](tk::Ref &ref) {
    return themeModeFromStore(*ref.read(storageServiceProvider));
});
