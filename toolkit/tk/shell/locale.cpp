#include "tk/shell/locale.h"

#include <QLocale>

namespace tk {

QString Locale::toString() const
{
    return countryCode.isEmpty() ? languageCode : languageCode + QLatin1Char('_') + countryCode;
}

Locale Locale::fromString(const QString &name)
{
    const qsizetype cut = [&] {
        const qsizetype underscore = name.indexOf(QLatin1Char('_'));
        return underscore >= 0 ? underscore : name.indexOf(QLatin1Char('-'));
    }();
    if (cut < 0)
        return Locale(name);
    return Locale(name.left(cut), name.mid(cut + 1));
}

Locale Locale::device()
{
    const QLocale system = QLocale::system();
    // The POSIX "C" locale is what a computer without language settings reports; it formats
    // like US English, so that is the locale it stands for.
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
        return Locale(QStringLiteral("en"), QStringLiteral("US"));
    const QString country = system.territory() == QLocale::AnyTerritory
        ? QString()
        : QLocale::territoryToCode(system.territory());
    return Locale(QLocale::languageToCode(system.language()), country);
}

} // namespace tk
