/*
 * Keeps translation tables in one vector in registration order, with hashes from the full name,
 * from language and country, and from language alone to positions in that vector. Each merge calls
 * add for every pair, which keeps m_byName current, then rebuilds the other two indexes with
 * index(). Every lookup ends in tableAt, which builds a lazily registered table the first time it
 * is reached and then keeps it.
 */
#include "tk/shell/translations.h"

#include "tk/shell/shell.h"

namespace tk {

void TranslationsStore::merge(const LocaleTables &tables)
{
    for (const auto &[name, table] : tables)
        add(name, Entry{name, {}, table});
    index();
}

void TranslationsStore::merge(const LocaleTableBuilders &builders)
{
    for (const auto &[name, build] : builders)
        add(name, Entry{name, build, std::nullopt});
    index();
}

void TranslationsStore::add(const QString &name, Entry entry)
{
    if (const auto it = m_byName.constFind(name); it != m_byName.cend()) {
        // A replaced entry keeps its slot, so the stored positions stay valid.
        m_entries[size_t(*it)] = std::move(entry);
    } else {
        m_byName.insert(name, qsizetype(m_entries.size()));
        m_entries.push_back(std::move(entry));
    }
}

void TranslationsStore::index()
{
    m_byFullName.clear();
    m_byLanguage.clear();
    for (qsizetype i = 0; i < qsizetype(m_entries.size()); ++i) {
        // A registered name is a language code, or a language code, "_" and a country code.
        const QString &name = m_entries[size_t(i)].name;
        // Splits at the first "_": "pt_BR" gives language "pt" and country "BR".
        const qsizetype cut = name.indexOf(QLatin1Char('_'));
        const QString language = cut < 0 ? name : name.left(cut);
        if (cut >= 0)
            m_byFullName[language].insert(name.mid(cut + 1), i);
        // After "en_US" then "en_GB", "en" leads to en_GB.
        m_byLanguage.insert(language, i); // registration order: the later one wins
    }
}

QStringList TranslationsStore::names() const
{
    QStringList names;
    names.reserve(qsizetype(m_entries.size()));
    for (const Entry &entry : m_entries)
        names.append(entry.name);
    return names;
}

QStringList TranslationsStore::builtNames() const
{
    QStringList names;
    for (const Entry &entry : m_entries)
        if (entry.table)
            names.append(entry.name);
    return names;
}

const TranslationTable *TranslationsStore::tableAt(qsizetype index) const
{
    const Entry &entry = m_entries[size_t(index)];
    if (!entry.table) {
        // An entry with neither builder nor table caches an empty table; clearing the builder
        // releases what it captured.
        entry.table = entry.build ? entry.build() : TranslationTable();
        entry.build = nullptr;
    }
    return &*entry.table;
}

const TranslationTable *TranslationsStore::table(const QString &localeName) const
{
    const auto it = m_byName.constFind(localeName);
    return it == m_byName.cend() ? nullptr : tableAt(*it);
}

const TranslationTable *TranslationsStore::table(const Locale &locale) const
{
    // Without a country the language code is the whole registered name.
    if (!locale.hasCountry())
        return table(locale.languageCode);
    const auto byCountry = m_byFullName.constFind(locale.languageCode);
    if (byCountry == m_byFullName.cend())
        return nullptr;
    const auto it = byCountry->constFind(locale.countryCode);
    return it == byCountry->cend() ? nullptr : tableAt(*it);
}

const TranslationTable *TranslationsStore::languageTable(const QString &language) const
{
    const auto it = m_byLanguage.constFind(language);
    return it == m_byLanguage.cend() ? nullptr : tableAt(*it);
}

QString translate(const QString &key)
{
    const Shell *shell = Shell::current();
    // With no current shell the key itself is the answer.
    return shell ? shell->translate(key) : key;
}

} // namespace tk
