#pragma once

#include <tk/shell/translations.h>

#include <QString>

#include <optional>

class QLocale;

namespace tk {
class Shell;
}

// The translation registry: which table serves which locale name, and the lookup that the shell
// runs over its translations store.
//
// Every table is built once, from a JSON object compiled into the library, the first time `keys`
// is read, and then shared read-only for the life of the process. Reading `keys` again builds a
// new registration list around the same tables (QHash is implicitly shared: no text is copied).
class AppLocalization {
public:
    // Key → text, exactly as stored: no placeholder filled, no escape interpreted, nothing trimmed.
    using Table = tk::TranslationTable;
    // Locale name ("it", "en_US") → table, in registration order.
    using Registrations = tk::LocaleTables;

    // The eleven registrations, in the order the shell merges them.
    Registrations keys() const;

    // The locale whose texts stand in for a key the current language lacks: "en", no country.
    static tk::Locale fallbackLocale();

    // Hands the shell this registry, this lookup as its translator and the fallback locale.
    // Before the shell starts.
    static void registerWith(tk::Shell &shell);

    // The shell's translator. The text for `key` in the context's current locale: the table
    // registered under its full name (only when it has a country), then the table of its language
    // (the latest registration of that language), then the fallback locale's table (its full name
    // when it has a country, then its language alone), then the key itself. Never fails; a few
    // hash probes, no allocation.
    static QString translate(const QString &key, const tk::TranslationContext &context);

    // The same for code that holds no context: the locale made of `languageCode` and
    // `countryCode` (either may be empty; an empty language code means no current locale),
    // looked up in the store and with the fallback of the shell in force once it has started.
    // Without one, the lookup runs over the registry's own tables with fallbackLocale(); those are
    // the same tables the shell holds, so nothing is read twice.
    static QString translate(const QString &key, const QString &languageCode, const QString &countryCode = {});
    // The same for a QLocale; its language and territory codes are taken as they are.
    static QString translate(const QString &key, const QLocale &current);

    // Builds a table from a JSON object of strings. Fails on anything else: malformed JSON, a
    // non-string text, a key listed twice. Public so that tests can try bad data.
    static std::optional<Table> parseTable(const QByteArray &json, QString *error = nullptr);
};
