#include "localization/app_localization.h"

#include "localization/translations_store.h"

#include <nlohmann/json.hpp>

#include <string>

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

namespace {

// Reads one table straight into its hash, without building a document first: the tables are read
// while the window is being opened, so this stays on the short path. Only a flat object of strings
// is accepted, and a key listed twice is an error rather than the last text silently winning.
class TableReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    AppLocalization::Table table;
    QString error;

    bool null() override { return refuse(); }
    bool boolean(bool) override { return refuse(); }
    bool number_integer(number_integer_t) override { return refuse(); }
    bool number_unsigned(number_unsigned_t) override { return refuse(); }
    bool number_float(number_float_t, const string_t &) override { return refuse(); }
    bool binary(binary_t &) override { return refuse(); }
    bool string(string_t &value) override
    {
        if (m_depth != 1)
            return refuse();
        table.insert(m_key, QString::fromUtf8(value.data(), qsizetype(value.size())));
        return true;
    }
    bool start_object(std::size_t elements) override
    {
        if (m_depth++ != 0)
            return refuse();
        if (elements != std::size_t(-1))
            table.reserve(qsizetype(elements));
        return true;
    }
    bool key(string_t &value) override
    {
        m_key = QString::fromUtf8(value.data(), qsizetype(value.size()));
        if (table.contains(m_key)) {
            error = QStringLiteral("key listed twice: \"%1\"").arg(m_key);
            return false;
        }
        return true;
    }
    bool end_object() override
    {
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override { return refuse(); }
    bool end_array() override { return refuse(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        if (error.isEmpty())
            error = QStringLiteral("not valid JSON");
        return false;
    }

private:
    bool refuse()
    {
        if (error.isEmpty())
            error = m_depth == 0 ? QStringLiteral("not a JSON object")
                                 : QStringLiteral("the text of \"%1\" is not a string").arg(m_key);
        return false;
    }

    int m_depth = 0;
    QString m_key;
};

} // namespace

std::optional<AppLocalization::Table> AppLocalization::parseTable(const QByteArray &json, QString *error)
{
    TableReader reader;
    const bool ok = nlohmann::json::sax_parse(json.cbegin(), json.cend(), &reader);
    if (!ok || !reader.error.isEmpty()) {
        if (error)
            *error = reader.error.isEmpty() ? QStringLiteral("not valid JSON") : reader.error;
        return std::nullopt;
    }
    return std::move(reader.table);
}
