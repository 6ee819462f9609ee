#pragma once

#include "tk/export.h"

#include <QString>

namespace tk {

// A locale as the shell holds it: a language code and an optional country code, kept exactly as
// given (no normalisation, so "ja" with the country "ja" stays "ja_ja"). An empty language code
// means "no locale".
struct TK_EXPORT Locale {
    QString languageCode;
    QString countryCode;

    Locale() = default;
    explicit Locale(QString language, QString country = {})
        : languageCode(std::move(language)), countryCode(std::move(country))
    {
    }

    bool isEmpty() const { return languageCode.isEmpty(); }
    bool hasCountry() const { return !countryCode.isEmpty(); }

    // "it_IT", or the language code alone when there is no country ("it").
    QString toString() const;
    // The inverse of toString(): the part before the first "_" is the language, the rest the
    // country. A "-" separator is accepted too.
    static Locale fromString(const QString &name);
    // The locale of the computer, read now (language and territory codes of QLocale::system()).
    static Locale device();

    friend bool operator==(const Locale &, const Locale &) = default;
};

} // namespace tk
