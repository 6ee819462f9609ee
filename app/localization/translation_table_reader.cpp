/*
 * Reads a translation table from JSON bytes by streaming parser events into a TableReader, which
 * fills its hash as each key and string arrives, with no JSON document built first. Every callback
 * returns false to stop the parse at the first problem, and `error` keeps the reason. parse_error
 * only adds a generic reason when none is set yet. parseTranslationTable runs the parse and hands
 * back the hash only if the parse succeeded and no reason was recorded.
 */
#include "localization/translation_table_reader.h"

#include <nlohmann/json.hpp>

namespace {

// Reads one table straight into its hash, without building a document first. Only a flat object of
// strings is accepted, and a key listed twice is an error rather than the last text silently winning.
class TableReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    QHash<QString, QString> table;
    QString error;

    bool null() override { return refuse(); }
    bool boolean(bool) override { return refuse(); }
    bool number_integer(number_integer_t) override { return refuse(); }
    bool number_unsigned(number_unsigned_t) override { return refuse(); }
    bool number_float(number_float_t, const string_t &) override { return refuse(); }
    bool binary(binary_t &) override { return refuse(); }
    bool string(string_t &value) override
    {
        // Depth 1 means directly inside the top-level object. A bare top-level string arrives at
        // depth 0 and is refused as not an object.
        if (m_depth != 1)
            return refuse();
        table.insert(m_key, QString::fromUtf8(value.data(), qsizetype(value.size())));
        return true;
    }
    bool start_object(std::size_t elements) override
    {
        // Only the outermost object is allowed. A nested object raises the depth to 2 before
        // refusing, so its reason names the key whose text it is.
        if (m_depth++ != 0)
            return refuse();
        // The parser passes std::size_t(-1) when it does not know the element count, and reserving
        // that would be absurd.
        if (elements != std::size_t(-1))
            table.reserve(qsizetype(elements));
        return true;
    }
    bool key(string_t &value) override
    {
        m_key = QString::fromUtf8(value.data(), qsizetype(value.size()));
        // string() inserts under the current key right after this, so a repeated key is already in
        // the table. For {"a":"x","a":"y"}, the parse stops at the second "a".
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
        // Only the first failure's reason is kept, so later callbacks cannot overwrite it.
        if (error.isEmpty())
            error = m_depth == 0 ? QStringLiteral("not a JSON object")
                                 : QStringLiteral("the text of \"%1\" is not a string").arg(m_key);
        return false;
    }

    int m_depth = 0;
    QString m_key;
};

} // namespace

std::optional<QHash<QString, QString>> parseTranslationTable(const QByteArray &json, QString *error)
{
    TableReader reader;
    const bool ok = nlohmann::json::sax_parse(json.cbegin(), json.cend(), &reader);
    // Either signal fails the read. The generic message covers a false result that recorded no
    // reason.
    if (!ok || !reader.error.isEmpty()) {
        if (error)
            *error = reader.error.isEmpty() ? QStringLiteral("not valid JSON") : reader.error;
        return std::nullopt;
    }
    return std::move(reader.table);
}
