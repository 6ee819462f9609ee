#include "localization/app_localization.h"

#include "localization/embedded_tables.h"
#include "localization/translation_table_reader.h"
#include "localization/translations_store.h"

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

// The store behind the static lookup: the registrations merged once, like the shell's own.
const TranslationsStore &processStore()
{
    static const TranslationsStore store = [] {
        TranslationsStore s;
        s.merge(AppLocalization().keys());
        return s;
    }();
    return store;
}

} // namespace

AppLocalization::Registrations AppLocalization::keys() const
{
    return {
        {QStringLiteral("en_US"), enUs()},
        {QStringLiteral("it"), it()},
        {QStringLiteral("ar"), ar()},
        {QStringLiteral("de"), de()},
        {QStringLiteral("en"), en()},
        {QStringLiteral("es"), es()},
        {QStringLiteral("fr"), fr()},
        {QStringLiteral("ja"), ja()},
        {QStringLiteral("pt"), pt()},
        {QStringLiteral("ru"), ru()},
        {QStringLiteral("zh"), zh()},
    };
}

QString AppLocalization::translate(const QString &key, const QString &languageCode,
                                   const QString &countryCode)
{
    static const QString fallback = QStringLiteral("en");
    return processStore().translate(key, languageCode, countryCode, fallback);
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
