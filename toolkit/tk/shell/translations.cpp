#include "tk/shell/translations.h"

#include "tk/shell/shell.h"

namespace tk {

void TranslationsStore::merge(const LocaleTables &tables)
{
    for (const auto &[name, table] : tables) {
        if (const auto it = m_byName.constFind(name); it != m_byName.cend()) {
            m_entries[*it].second = table;
        } else {
            m_byName.insert(name, m_entries.size());
            m_entries.append({name, table});
        }
    }
    m_byFullName.clear();
    m_byLanguage.clear();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // A registered name is a language code, or a language code, "_" and a country code.
        const QString &name = m_entries[i].first;
        const qsizetype cut = name.indexOf(QLatin1Char('_'));
        const QString language = cut < 0 ? name : name.left(cut);
        if (cut >= 0)
            m_byFullName[language].insert(name.mid(cut + 1), i);
        m_byLanguage.insert(language, i); // registration order: the later one wins
    }
}

const TranslationTable *TranslationsStore::table(const QString &localeName) const
{
    const auto it = m_byName.constFind(localeName);
    return it == m_byName.cend() ? nullptr : &m_entries[*it].second;
}

const TranslationTable *TranslationsStore::table(const Locale &locale) const
{
    if (!locale.hasCountry())
        return table(locale.languageCode);
    const auto byCountry = m_byFullName.constFind(locale.languageCode);
    if (byCountry == m_byFullName.cend())
        return nullptr;
    const auto it = byCountry->constFind(locale.countryCode);
    return it == byCountry->cend() ? nullptr : &m_entries[*it].second;
}

const TranslationTable *TranslationsStore::languageTable(const QString &language) const
{
    const auto it = m_byLanguage.constFind(language);
    return it == m_byLanguage.cend() ? nullptr : &m_entries[*it].second;
}

QString translate(const QString &key)
{
    const Shell *shell = Shell::current();
    return shell ? shell->translate(key) : key;
}

} // namespace tk
