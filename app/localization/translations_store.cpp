/*
 * Keeps the merged registrations in order, plus three indexes over them that _index rebuilds after
 * each merge. The first indexes tables with a country by language and then country. The second
 * indexes every table by its language part, with the last registration winning. The third indexes
 * tables without a country by name. A lookup probes the full name, then the language, then the
 * fallback's bare name, and returns the key itself when every probe misses. chain() resolves those
 * three tables once for repeated lookups, while translate() probes the indexes directly on each
 * call.
 */
#include "localization/translations_store.h"

#include <algorithm>
#include <utility>

namespace {

// A locale name is a language code alone or a language code, "_" and a country code.
std::pair<QString, QString> splitLocaleName(const QString &name)
{
    // The name is split at the first "_": "pt_BR" gives ("pt", "BR") and "en" gives ("en", "").
    const qsizetype underscore = name.indexOf(u'_');
    if (underscore < 0)
        return {name, QString()};
    return {name.left(underscore), name.mid(underscore + 1)};
}

// The table's text for `key`, or null. Returns a pointer into the table so that a miss costs
// nothing and a hit copies only a reference.
const QString *textIn(const AppLocalization::Table *table, const QString &key)
{
    if (!table)
        return nullptr;
    const auto it = table->constFind(key);
    return it == table->constEnd() ? nullptr : &it.value();
}

} // namespace

void TranslationsStore::merge(const AppLocalization::Registrations &registrations)
{
    for (const auto &registration : registrations) {
        // A linear search keeps registration order. A repeated name replaces its table in place
        // and keeps its first position, and that position decides which table wins in _byLanguage.
        auto existing = std::find_if(_registrations.begin(), _registrations.end(),
                                     [&](const auto &r) { return r.first == registration.first; });
        if (existing != _registrations.end())
            existing->second = registration.second;
        else
            _registrations.append(registration);
    }
    // The indexes are rebuilt from scratch so that a replaced table cannot linger in them.
    _index();
}

void TranslationsStore::_index()
{
    _byFullName.clear();
    _byLanguage.clear();
    _byBareName.clear();
    for (const auto &[name, table] : std::as_const(_registrations)) {
        const auto [language, country] = splitLocaleName(name);
        // A name with "_" never enters _byBareName. The fallback is found only if it is registered
        // without a country, so with only "en_US" registered the fallback probe misses.
        if (name.contains(u'_'))
            _byFullName[language].insert(country, table);
        else
            _byBareName.insert(name, table);
        // For example, if "pt_PT" is registered before "pt_BR", then _byLanguage["pt"] is pt_BR's
        // table, and "pt" with country "AO" reads that table.
        _byLanguage.insert(language, table); // registration order: the later one wins
    }
}

const TranslationsStore::Table *TranslationsStore::_find(const QHash<QString, Table> &tables,
                                                          const QString &name)
{
    const auto it = tables.constFind(name);
    // The returned pointer refers into the hash, so it stays valid only while that hash is not
    // modified.
    return it == tables.constEnd() ? nullptr : &it.value();
}

const TranslationsStore::Table *TranslationsStore::_fullName(const QString &languageCode,
                                                             const QString &countryCode) const
{
    // A locale without a country finds no table under its full name.
    if (countryCode.isEmpty())
        return nullptr;
    const auto byCountry = _byFullName.constFind(languageCode);
    return byCountry == _byFullName.constEnd() ? nullptr : _find(*byCountry, countryCode);
}

TranslationsStore::Chain TranslationsStore::chain(const QString &languageCode,
                                                  const QString &countryCode,
                                                  const QString &fallbackLanguage) const
{
    Chain chain;
    // With an empty language code, all three tables stay empty, so every lookup on this chain
    // returns the key.
    if (languageCode.isEmpty())
        return chain;
    if (const Table *t = _fullName(languageCode, countryCode))
        chain.fullName = *t;
    if (const Table *t = _find(_byLanguage, languageCode))
        chain.language = *t;
    if (const Table *t = _find(_byBareName, fallbackLanguage))
        chain.fallback = *t;
    return chain;
}

QString TranslationsStore::Chain::lookup(const QString &key) const
{
    // The three member addresses are never null. A missing table is simply empty, so a probe into
    // it misses and the loop moves on.
    for (const Table *table : {&fullName, &language, &fallback}) {
        if (const QString *text = textIn(table, key))
            return *text;
    }
    return key;
}

QString TranslationsStore::translate(const QString &key, const QString &languageCode,
                                     const QString &countryCode,
                                     const QString &fallbackLanguage) const
{
    if (languageCode.isEmpty())
        return key;
    // textIn accepts null, so a missing table falls through to the next probe. For "de" and "AT"
    // with no de_AT table, the lookup tries de's table, then en's, then returns the key.
    if (const QString *text = textIn(_fullName(languageCode, countryCode), key))
        return *text;
    if (const QString *text = textIn(_find(_byLanguage, languageCode), key))
        return *text;
    if (const QString *text = textIn(_find(_byBareName, fallbackLanguage), key))
        return *text;
    return key;
}
