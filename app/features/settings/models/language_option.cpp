/*
 * Builds the fixed table of the ten picker languages once, on its first call, and maps a
 * two-letter code to its entry; an option's flag path and label key are derived from its code and
 * its item number.
 */
#include "features/settings/models/language_option.h"

QString LanguageOption::flagOf(const QString &code)
{
    return QStringLiteral("assets/svg/idiomi/") + code + QStringLiteral(".svg");
}

QString LanguageOption::labelKeyOf(int item)
{
    return QStringLiteral("settings.select-language-item-") + QString::number(item);
}

const QList<LanguageOption> &languageOptions()
{
    // Each option's locale pairs the code with its country, so "en" with item 1 gives the locale
    // en and US.
    const auto option = [](const char *code, int item, const char *country) {
        return LanguageOption{QString::fromLatin1(code), item,
                              tk::Locale(QString::fromLatin1(code), QString::fromLatin1(country))};
    };
    // Japanese carries its country code in lower case, as the locale has always been set.
    static const QList<LanguageOption> options{
        option("en", 1, "US"), option("es", 2, "ES"), option("zh", 3, "CN"), option("ar", 4, "AR"),
        option("fr", 5, "FR"), option("ru", 6, "RU"), option("pt", 7, "PT"), option("de", 8, "DE"),
        option("ja", 9, "ja"), option("it", 10, "IT"),
    };
    return options;
}

const LanguageOption &languageOptionFor(const QString &code)
{
    const QList<LanguageOption> &options = languageOptions();
    for (const LanguageOption &option : options)
        if (option.code == code)
            return option;
    // An unknown or empty code gives the first entry, English.
    return options.first();
}
