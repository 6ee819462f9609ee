/*
 * Splits the value on commas, trims each part and maps it to light, dark or both, keeping the
 * first place of each theme.
 */
#include "theme_list.h"

namespace screenshots {

std::optional<QStringList> themeList(const QString &value)
{
    QStringList themes;
    // Duplicates are dropped where they repeat, so "dark,both" gives dark, light.
    const auto add = [&themes](const QString &theme) {
        if (!themes.contains(theme))
            themes << theme;
    };
    for (const QString &part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name == QLatin1String("light") || name == QLatin1String("dark")) {
            add(name);
        } else if (name == QLatin1String("both")) {
            add(QStringLiteral("light"));
            add(QStringLiteral("dark"));
        } else if (!name.isEmpty()) {
            // Any other name rejects the whole value, even after valid parts.
            return std::nullopt;
        }
    }
    // A value of only commas or blanks ends here with none.
    if (themes.isEmpty())
        return std::nullopt;
    return themes;
}

} // namespace screenshots
