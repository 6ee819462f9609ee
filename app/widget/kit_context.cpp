/*
 * Finds the shell showing a widget and reads its theme, mode roles or translations. Without a
 * shell it falls back to the normal theme, the light roles and the untranslated key.
 */
#include "widget/kit_context.h"

#include "theme/app_theme.h"

#include <tk/shell/shell.h>

namespace kit {

const tk::ThemeData &theme(const QWidget *widget)
{
    if (const tk::Shell *shell = tk::Shell::of(widget))
        return shell->theme();
    return CustomTheme::normalTheme();
}

const ThemeRoles &roles(const QWidget *widget)
{
    const tk::Shell *shell = tk::Shell::of(widget);
    return CustomTheme::roles(shell ? shell->themeMode() : tk::ThemeMode::Light);
}

QString translate(const QWidget *widget, const QString &key)
{
    if (const tk::Shell *shell = tk::Shell::of(widget))
        return shell->translate(key);
    return key;
}

Qt::LayoutDirection directionOf(const QString &text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

void onThemeChanged(QWidget *widget, std::function<void()> changed)
{
    if (tk::Shell *shell = tk::Shell::of(widget))
        QObject::connect(shell, &tk::Shell::themeChanged, widget, [changed = std::move(changed)] { changed(); });
}

} // namespace kit
