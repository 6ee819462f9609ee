/*
 * Builds a QFont from a text style, and sets one family on all fifteen styles of a text theme.
 */
#include "tk/theme_data.h"

namespace tk {

QFont TextStyle::font() const
{
    QFont f;
    if (!family.isEmpty())
        f.setFamily(family);
    // Rounds to whole pixels and keeps the size at least 1, so a style of size 0.3 still yields a
    // 1-pixel font.
    f.setPixelSize(qMax(1, qRound(fontSize)));
    f.setWeight(QFont::Weight(weight));
    return f;
}

void TextTheme::applyFamily(const QString &f)
{
    for (TextStyle *s : {&displayLarge, &displayMedium, &displaySmall, &headlineLarge, &headlineMedium,
                         &headlineSmall, &titleLarge, &titleMedium, &titleSmall, &bodyLarge, &bodyMedium,
                         &bodySmall, &labelLarge, &labelMedium, &labelSmall})
        s->family = f;
}

} // namespace tk
