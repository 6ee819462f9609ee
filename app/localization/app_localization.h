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
// Every table is built once, from a JSON object compiled into the library, the first time it is
// asked for, and then shared read-only for the life of the process. The shell is handed a builder
// per table, so a run builds only the tables its lookups reach: the current language's, and the
// fallback's when a key or a language is missing. Reading `keys` builds all eleven (once) and a
// new registration list around them each time (QHash is implicitly shared: no text is copied).
class AppLocalization {
public:
    // Key → text, exactly as stored: no placeholder filled, no escape interpreted, nothing trimmed.
    using Table = tk::TranslationTable;
    // Locale name ("it", "en_US") → table, in registration order.
    using Registrations = tk::LocaleTables;

    // The eleven registrations, in the order the shell merges them.
    Registrations keys() const;
    // The same registrations, each with a builder in place of its table: a table is built when a
    // store first probes its name, and it is the same table `keys` hands out.
    static tk::LocaleTableBuilders tableBuilders();

    // The locale whose texts stand in for a key the current language lacks: "en", no country.
    static tk::Locale fallbackLocale();

    // Hands the shell this registry (as builders), this lookup as its translator and the fallback
    // locale. Before the shell starts.
    static void registerWith(tk::Shell &shell);

    // Builds, ahead of the first text, the tables that the lookups in the shell's current locale
    // read first: the one of its full name (when registered) and the one of its language, or the
    // fallback's when its language has none. Nothing before the shell starts.
    static void prepareTables(const tk::Shell &shell);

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
