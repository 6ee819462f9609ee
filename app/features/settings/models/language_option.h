#pragma once

#include <tk/shell/locale.h>

#include <QList>
#include <QString>

// One language the console offers: its two-letter code, its item number (which picks both the
// flag and the label), and the locale that picking it sets.
struct LanguageOption {
    QString code;
    int item = 0;
    tk::Locale locale;

    // "assets/svg/idiomi/<code>.svg"
    QString flag() const { return flagOf(code); }
    // "settings.select-language-item-<item>"; its text is the language's name in the current
    // language.
    QString labelKey() const { return labelKeyOf(item); }

    static QString flagOf(const QString &code);
    static QString labelKeyOf(int item);
};

// The ten languages in the picker's order (item 1 to 10).
const QList<LanguageOption> &languageOptions();

// The option of a two-letter code; a code outside the ten gives English.
const LanguageOption &languageOptionFor(const QString &code);
