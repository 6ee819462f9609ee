#pragma once

#include "tk/export.h"

#include "tk/shell/locale.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tk {

// One table of texts by key. Tables are implicitly shared: handing one around copies a pointer.
using TranslationTable = QHash<QString, QString>;
// Tables by locale name ("en_US", "it", …), in registration order.
using LocaleTables = QList<std::pair<QString, TranslationTable>>;
// Makes one table. A store calls it at most once, at the first lookup that reaches its name.
using TranslationTableBuilder = std::function<TranslationTable()>;
// Builders by locale name, in registration order: tables that cost nothing until a lookup needs
// them.
using LocaleTableBuilders = QList<std::pair<QString, TranslationTableBuilder>>;
// What the application registers: called once, at the shell's first lookup, to fill its store,
// either with the tables themselves or with a builder for each.
using TranslationsRegistry = std::function<LocaleTables()>;
using LazyTranslationsRegistry = std::function<LocaleTableBuilders()>;

// The shell's translations store: locale name → table, in registration order. Filled once, at the
// shell's first lookup; read-only afterwards, except that a table registered as a builder is built
// at the first probe that reaches its name and kept from then on (on the UI thread, as every
// lookup).
class TK_EXPORT TranslationsStore {
public:
    // Appends the entries in their order; a name that is there already keeps its place and takes
    // the new table (or builder).
    void merge(const LocaleTables &tables);
    void merge(const LocaleTableBuilders &builders);

    // The registered names, in registration order.
    QStringList names() const;
    bool isEmpty() const { return m_entries.empty(); }
    // The names whose table is held (handed over built, or built by a probe), in registration
    // order.
    QStringList builtNames() const;

    // The table registered under exactly `localeName`, or null.
    const TranslationTable *table(const QString &localeName) const;
    // The table registered under the locale's name ("it_IT", or "it" for a locale without a
    // country), or null. Probes by language and country, so no name is put together.
    const TranslationTable *table(const Locale &locale) const;
    // The table for a language code: of the names whose part before the first "_" is `language`,
    // the one registered last. Null when none.
    const TranslationTable *languageTable(const QString &language) const;

private:
    struct Entry {
        QString name;
        // Built at the first probe; the builder is dropped then, with whatever it captured.
        mutable TranslationTableBuilder build;
        mutable std::optional<TranslationTable> table;
    };
    void add(const QString &name, Entry entry);
    void index();
    // The entry's table, built now if this is its first probe.
    const TranslationTable *tableAt(qsizetype index) const;

    // A vector, not a QList: a table built through one copy of a store must not show up in another
    // that shares its data.
    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_byName;
    // Names with a country, by language then country: probing them needs no joined name.
    QHash<QString, QHash<QString, qsizetype>> m_byFullName;
    QHash<QString, qsizetype> m_byLanguage;
};

// What a translator sees of the shell when it looks a key up.
struct TK_EXPORT TranslationContext {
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
TK_EXPORT QString translate(const QString &key);

} // namespace tk
