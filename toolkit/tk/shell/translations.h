#pragma once

#include "tk/shell/locale.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace tk {

// One table of texts by key. Tables are implicitly shared: handing one around copies a pointer.
using TranslationTable = QHash<QString, QString>;
// Tables by locale name ("en_US", "it", …), in registration order.
using LocaleTables = QList<std::pair<QString, TranslationTable>>;
// What the application registers: called once, when the shell starts, to fill its store.
using TranslationsRegistry = std::function<LocaleTables()>;

// The shell's translations store: locale name → table, in registration order. Filled once at the
// shell's start; read-only afterwards.
class TranslationsStore {
public:
    // Appends the entries in their order; a name that is there already keeps its place and takes
    // the new table.
    void merge(const LocaleTables &tables);

    const LocaleTables &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    // The table registered under exactly `localeName`, or null.
    const TranslationTable *table(const QString &localeName) const;
    // The table registered under the locale's name ("it_IT", or "it" for a locale without a
    // country), or null. Probes by language and country, so no name is put together.
    const TranslationTable *table(const Locale &locale) const;
    // The table for a language code: of the names whose part before the first "_" is `language`,
    // the one registered last. Null when none.
    const TranslationTable *languageTable(const QString &language) const;

private:
    LocaleTables m_entries;
    QHash<QString, qsizetype> m_byName;
    // Names with a country, by language then country: probing them needs no joined name.
    QHash<QString, QHash<QString, qsizetype>> m_byFullName;
    QHash<QString, qsizetype> m_byLanguage;
};

// What a translator sees of the shell when it looks a key up.
struct TranslationContext {
    const Locale &current; // empty when the shell has no current locale
    const Locale &fallback;
    const TranslationsStore &store;
};

// The lookup that turns a key into the text to show. The application supplies it; it must never
// fail and never answer an empty result for a key it does not know (the key itself is the usual
// answer then).
using Translator = std::function<QString(const QString &key, const TranslationContext &context)>;

// Looks `key` up through the shell in force (Shell::current()); without a shell, or without a
// translator, the key itself.
QString translate(const QString &key);

} // namespace tk
