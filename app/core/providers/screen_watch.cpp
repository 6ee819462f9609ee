#include "core/providers/screen_watch.h"

#include "core/providers/theme/theme_provider.h"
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

bool watchDarkMode(tk::WatchScope *scope, const QWidget *widget)
{
    return scope ? scope->watch(themeModeProvider) == tk::ThemeMode::Dark : kit::isDark(widget);
}
