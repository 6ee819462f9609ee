#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QLocale;

// The translation registry: which table serves which locale name.
//
// Every table is built once, from a JSON object compiled into the library, the first time `keys`
// is read, and then shared read-only for the life of the process. Reading `keys` again builds a
// new registration list around the same tables (QHash is implicitly shared: no text is copied).
class AppLocalization {
public:
    // Key → text, exactly as stored: no placeholder filled, no escape interpreted, nothing trimmed.
    using Table = QHash<QString, QString>;
    // Locale name ("it", "en_US") → table, in registration order.
    using Registrations = QList<std::pair<QString, Table>>;

    // The eleven registrations, in the order the shell merges them.
    Registrations keys() const;

    // The text to show for `key` in the locale made of `languageCode` and `countryCode` (either may
    // be empty; an empty language code means there is no current locale). Never fails: the last
    // resort is the key itself. A few hash probes, no allocation.
    static QString translate(const QString &key, const QString &languageCode,
                             const QString &countryCode = {});
    // The same for a QLocale; its language and territory codes are taken as they are.
    static QString translate(const QString &key, const QLocale &current);

    // Builds a table from a JSON object of strings. Fails on anything else: malformed JSON, a
    // non-string text, a key listed twice. Public so that tests can try bad data.
    static std::optional<Table> parseTable(const QByteArray &json, QString *error = nullptr);
};
