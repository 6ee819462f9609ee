#include "localization/app_localization.h"

#include "localization/translations_store.h"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_set>

#include <QFile>
#include <QLocale>
#include <QtDebug>

namespace {

// Reads one compiled-in table. A table that cannot be read is a build defect: it is reported and
// left empty, so its texts fall back as if it held no key.
AppLocalization::Table loadTable(const char *resource)
{
    QFile file(QString::fromLatin1(resource));
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical("translation table %s is missing", resource);
        return {};
    }
    QString error;
    auto table = AppLocalization::parseTable(file.readAll(), &error);
    if (!table) {
        qCritical("translation table %s is unreadable: %s", resource, qUtf8Printable(error));
        return {};
    }
    return *std::move(table);
}

// One function per table: each is built at its first use and lives as long as the process.
#define QRV_TABLE(name, path)                                                                      \
    const AppLocalization::Table &name()                                                           \
    {                                                                                              \
        static const AppLocalization::Table table = loadTable(":/localization/" path);             \
        return table;                                                                              \
    }

QRV_TABLE(enUs, "en_us/en_us_translations.json")
QRV_TABLE(it, "it/it_translations.json")
QRV_TABLE(ar, "ar/ar_translations.json")
QRV_TABLE(de, "de/de_translations.json")
QRV_TABLE(en, "en/en_translations.json")
QRV_TABLE(es, "es/es_translations.json")
QRV_TABLE(fr, "fr/fr_translations.json")
QRV_TABLE(ja, "ja/ja_translations.json")
QRV_TABLE(pt, "pt/pt_translations.json")
QRV_TABLE(ru, "ru/ru_translations.json")
QRV_TABLE(zh, "zh/zh_translations.json")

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

std::optional<AppLocalization::Table> AppLocalization::parseTable(const QByteArray &json,
                                                                  QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<Table> {
        if (error)
            *error = why;
        return std::nullopt;
    };

    // The callback sees every key of the top-level object, so a key listed twice is caught
    // before the parser keeps only its last text.
    std::unordered_set<std::string> seen;
    std::string duplicate;
    const nlohmann::json::parser_callback_t watchKeys =
        [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json &parsed) {
            if (event == nlohmann::json::parse_event_t::key && depth == 1 && duplicate.empty()) {
                const auto &key = parsed.get_ref<const std::string &>();
                if (!seen.insert(key).second)
                    duplicate = key;
            }
            return true;
        };

    const auto document = nlohmann::json::parse(json.cbegin(), json.cend(), watchKeys, false);
    if (document.is_discarded())
        return fail(QStringLiteral("not valid JSON"));
    if (!document.is_object())
        return fail(QStringLiteral("not a JSON object"));
    if (!duplicate.empty())
        return fail(QStringLiteral("key listed twice: \"%1\"").arg(QString::fromStdString(duplicate)));

    Table table;
    table.reserve(qsizetype(document.size()));
    for (const auto &[key, text] : document.items()) {
        if (!text.is_string())
            return fail(QStringLiteral("the text of \"%1\" is not a string")
                            .arg(QString::fromStdString(key)));
        table.insert(QString::fromStdString(key),
                     QString::fromStdString(text.get_ref<const std::string &>()));
    }
    return table;
}
