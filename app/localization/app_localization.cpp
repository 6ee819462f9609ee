#include "localization/app_localization.h"

#include "localization/embedded_tables.h"
#include "localization/translation_table_reader.h"

#include <tk/shell/shell.h>

#include <iterator>
#include <string_view>

#include <QLocale>
#include <QtDebug>

namespace {

// Builds one compiled-in table. Its texts stay where the build put them (QString::fromRawData):
// the library is never unloaded while the process runs. A missing table is a build defect: it is
// reported and left empty, so its texts fall back as if it held no key.
AppLocalization::Table loadTable(std::string_view folder)
{
    const embedded_tables::Table *compiled = embedded_tables::find(folder);
    if (!compiled) {
        qCritical("translation table %.*s is missing", int(folder.size()), folder.data());
        return {};
    }
    const char16_t *pool = embedded_tables::pool();
    const auto text = [pool](embedded_tables::Run run) {
        return QString::fromRawData(reinterpret_cast<const QChar *>(pool + run.offset), qsizetype(run.length));
    };
    AppLocalization::Table table;
    table.reserve(compiled->count);
    for (qsizetype i = 0; i < compiled->count; ++i)
        table.insert(text(compiled->entries[i].key), text(compiled->entries[i].text));
    return table;
}

// One function per table: each is built at its first use and lives as long as the process.
#define QRV_TABLE(name, folder)                                                                    \
    const AppLocalization::Table &name()                                                           \
    {                                                                                              \
        static const AppLocalization::Table table = loadTable(folder);                             \
        return table;                                                                              \
    }

QRV_TABLE(enUs, "en_us")
QRV_TABLE(it, "it")
QRV_TABLE(ar, "ar")
QRV_TABLE(de, "de")
QRV_TABLE(en, "en")
QRV_TABLE(es, "es")
QRV_TABLE(fr, "fr")
QRV_TABLE(ja, "ja")
QRV_TABLE(pt, "pt")
QRV_TABLE(ru, "ru")
QRV_TABLE(zh, "zh")

#undef QRV_TABLE

// The registrations, in the order the shell merges them.
struct Registration {
    const char *name;
    const AppLocalization::Table &(*table)();
};
constexpr Registration kRegistrations[] = {
    {"en_US", enUs}, {"it", it}, {"ar", ar}, {"de", de}, {"en", en}, {"es", es},
    {"fr", fr},      {"ja", ja}, {"pt", pt}, {"ru", ru}, {"zh", zh},
};

// The text of `key` in `table`, or null: a miss costs one probe, a hit copies only a reference.
const QString *textIn(const AppLocalization::Table *table, const QString &key)
{
    if (!table)
        return nullptr;
    const auto it = table->constFind(key);
    return it == table->constEnd() ? nullptr : &it.value();
}

// The store for lookups made while no shell runs (tests, tools): the registrations merged once,
// as a shell merges them, with the tables built as its lookups reach them.
const tk::TranslationsStore &storeWithoutShell()
{
    static const tk::TranslationsStore store = [] {
        tk::TranslationsStore s;
        s.merge(AppLocalization::tableBuilders());
        return s;
    }();
    return store;
}

} // namespace

AppLocalization::Registrations AppLocalization::keys() const
{
    Registrations registrations;
    registrations.reserve(std::size(kRegistrations));
    for (const Registration &r : kRegistrations)
        registrations.append({QString::fromLatin1(r.name), r.table()});
    return registrations;
}

tk::LocaleTableBuilders AppLocalization::tableBuilders()
{
    tk::LocaleTableBuilders builders;
    builders.reserve(std::size(kRegistrations));
    for (const Registration &r : kRegistrations)
        builders.append({QString::fromLatin1(r.name), r.table});
    return builders;
}

tk::Locale AppLocalization::fallbackLocale()
{
    return tk::Locale(QStringLiteral("en"));
}

void AppLocalization::registerWith(tk::Shell &shell)
{
    shell.setTranslationsRegistry(tk::LazyTranslationsRegistry(&AppLocalization::tableBuilders));
    shell.setTranslator([](const QString &key, const tk::TranslationContext &context) {
        return translate(key, context);
    });
    shell.setFallbackLocale(fallbackLocale());
}

void AppLocalization::prepareTables(const tk::Shell &shell)
{
    if (!shell.isStarted() || shell.locale().isEmpty())
        return;
    const tk::TranslationsStore &store = shell.translations();
    const tk::Locale current = shell.locale();
    // The probes a lookup makes first, in its order; the fallback's only when the language has
    // no table, since the language tables hold the same keys.
    if (current.hasCountry())
        store.table(current);
    if (!store.languageTable(current.languageCode)) {
        const tk::Locale fallback = shell.fallbackLocale();
        if (fallback.hasCountry())
            store.table(fallback);
        store.table(fallback.languageCode);
    }
}

QString AppLocalization::translate(const QString &key, const tk::TranslationContext &context)
{
    const tk::Locale &current = context.current;
    if (current.isEmpty())
        return key;
    const tk::TranslationsStore &store = context.store;
    const tk::Locale &fallback = context.fallback;
    // Each table is probed only when the ones before it lack the key. A locale without a country
    // finds no table under its full name; the fallback is tried by its full name, then by its
    // language alone.
    const QString *text = current.hasCountry() ? textIn(store.table(current), key) : nullptr;
    if (!text)
        text = textIn(store.languageTable(current.languageCode), key);
    if (!text && fallback.hasCountry())
        text = textIn(store.table(fallback), key);
    if (!text)
        text = textIn(store.table(fallback.languageCode), key);
    return text ? *text : key;
}

QString AppLocalization::translate(const QString &key, const QString &languageCode,
                                   const QString &countryCode)
{
    const tk::Locale current(languageCode, countryCode);
    if (const tk::Shell *shell = tk::Shell::current(); shell && shell->isStarted())
        return translate(key, tk::TranslationContext{current, shell->fallbackLocale(), shell->translations()});
    static const tk::Locale fallback = fallbackLocale();
    return translate(key, tk::TranslationContext{current, fallback, storeWithoutShell()});
}

QString AppLocalization::translate(const QString &key, const QLocale &current)
{
    return translate(key, QLocale::languageToCode(current.language()),
                     QLocale::territoryToCode(current.territory()));
}

std::optional<AppLocalization::Table> AppLocalization::parseTable(const QByteArray &json, QString *error)
{
    return parseTranslationTable(json, error);
}
