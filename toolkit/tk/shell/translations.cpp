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
    m_byLanguage.clear();
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_byLanguage.insert(m_entries[i].first.section(QLatin1Char('_'), 0, 0), i);
}

const TranslationTable *TranslationsStore::table(const QString &localeName) const
{
    const auto it = m_byName.constFind(localeName);
    return it == m_byName.cend() ? nullptr : &m_entries[*it].second;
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
