/*
 * Connects screens and widgets to the root state scope when one exists; otherwise their build runs
 * once, or they follow the shell's theme through the widget kit.
 */
#include "core/providers/screen_watch.h"

#include "core/providers/theme/theme_provider.h"
#include "theme/app_theme.h"
#include "widget/kit_context.h"

void watchScreen(QWidget *screen, std::unique_ptr<tk::WatchScope> &scope, const std::function<void()> &build)
{
    tk::ProviderContainer *container = tk::ProviderScope::containerFor(screen);
    if (!container) {
        scope.reset();
        build();
        return;
    }
    // The build reads the scope: it is in place before the first one.
    scope = std::make_unique<tk::WatchScope>(*container, build);
    scope->rebuild();
}

const ThemeRoles &watchThemeRoles(tk::WatchScope *scope, const QWidget *widget)
{
    if (scope)
        return CustomTheme::roles(scope->watch(themeModeProvider));
    return kit::roles(widget);
}

void followThemeRoles(QWidget *widget, std::unique_ptr<tk::WatchScope> &scope,
                      std::function<void(const ThemeRoles &)> apply)
{
    watchScreen(widget, scope, [widget, &scope, apply] { apply(watchThemeRoles(scope.get(), widget)); });
    // With a scope, theme changes already rerun the build through the watch, so the kit's change
    // notice is subscribed to only without one.
    if (scope)
        return;
    kit::onThemeChanged(widget, [widget, apply] { apply(kit::roles(widget)); });
}
