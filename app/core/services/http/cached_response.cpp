/*
 * Converts a recorded HTTP answer to and from the JSON map the response cache stores, and judges
 * its age against a one-hour validity. Ages are written as local date-time text with up to six
 * fraction digits. QDateTime cannot hold the digits below the millisecond, so they travel beside
 * it in _microsecond, and fromJson followed by toJson gives back the same text. toJsonText builds
 * the same map as text around an already checked body. storedAge reads only the age from stored
 * text with a streaming parser that stops as soon as it has it, and turns malformed input into an
 * empty result.
 */
#include "core/services/http/cached_response.h"

#include "core/models/json_kinds.h"

#include <tk/clock.h>

#include <QRegularExpression>
#include <QTimeZone>

#include <stdexcept>

namespace {

// Every shape error of this file goes through here, so a caller catching std::invalid_argument
// sees all of them with the same prefix.
[[noreturn]] void malformed(const char *what)
{
    throw std::invalid_argument(std::string("cached response: ") + what);
}

// Reads "yyyy-MM-dd HH:mm:ss[.f…]" (a "T" in place of the blank, an optional zone) as a local
// date-time, with the microseconds below the millisecond in `microsecond`.
QDateTime parseAge(const QString &text, int &microsecond)
{
    // One per thread: the box's writer reads ages too.
    static thread_local const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:[.,](\d{1,6}))?(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        malformed("\"age\" is not a date-time text");
    QString fraction = m.captured(7);
    // The fraction is padded on the right to six digits: ".5" counts as 500000 µs, ".512345" as
    // 512345, of which 512 ms go into the QTime and 345 back to the caller; no fraction gives
    // "000000", so 0.
    fraction = fraction.leftJustified(6, QLatin1Char('0'));
    const int micros = fraction.toInt();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), micros / 1000);
    // QDate and QTime take any integers, so an impossible value such as month 13 or hour 25 is
    // caught here rather than by the pattern.
    if (!date.isValid() || !time.isValid())
        malformed("\"age\" is not a valid date-time");
    microsecond = micros % 1000;
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time);
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        // "+05:30" and "+0530" both give 5·3600 + 30·60 = 19800 s, "+05" gives 18000 s because the
        // empty minutes read as 0, and a leading '-' negates the sum; "Z" keeps offset 0.
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        offset = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offset = -offset;
    }
    // The result is in local time like the zone-less case, so a stored age compares the same
    // however its zone was written.
    return QDateTime(date, time, QTimeZone(offset)).toLocalTime();
}

} // namespace

CachedResponse::CachedResponse(nlohmann::json data, QDateTime age, int statusCode, HttpHeaders headers)
    : data(std::move(data)), age(std::move(age)), statusCode(statusCode), headers(std::move(headers))
{
}

QString CachedResponse::formatAge(const QDateTime &age, int microsecond)
{
    const QDateTime local = age.toLocalTime();
    QString text = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The extra digits follow the three of "zzz" directly, padded to three, so microsecond 45 at
    // 12.512 s reads "12.512045"; with 0 the text stops at milliseconds, which parseAge reads back
    // as microsecond 0.
    if (microsecond != 0)
        text += QStringLiteral("%1").arg(microsecond, 3, 10, QLatin1Char('0'));
    return text;
}

namespace {

nlohmann::json headersToJson(const HttpHeaders &headers)
{
    nlohmann::json headerMap = nlohmann::json::object();
    for (const auto &[name, values] : headers) {
        nlohmann::json list = nlohmann::json::array();
        for (const QString &value : values)
            list.push_back(value.toStdString());
        headerMap[name.toStdString()] = std::move(list);
    }
    return headerMap;
}

} // namespace

nlohmann::json CachedResponse::toJson() const
{
    // nlohmann::json keeps object members in key order, so this map dumps as age, data, headers,
    // statusCode; toJsonText and storedAge both rely on that order.
    return {
        {"data", data},
        {"age", formatAge(age, _microsecond).toStdString()},
        {"statusCode", statusCode},
        {"headers", headersToJson(headers)},
    };
}

QByteArray CachedResponse::toJsonText(std::string_view dataText) const
{
    // The members in the order toJson()'s map keeps them, "age" first (see storedAge()).
    const std::string ageText = nlohmann::json(formatAge(age, _microsecond).toStdString()).dump();
    // Only the body is spliced in unencoded, between the age and the headers; the headers go
    // through encodeJson and the status as decimal digits, keeping the key order toJson's map
    // would produce.
    const std::string rest = ",\"headers\":" + encodeJson(headersToJson(headers))
                             + ",\"statusCode\":" + std::to_string(statusCode) + '}';
    QByteArray text;
    // The reservation only sizes the buffer ahead of the appends; the resulting text does not
    // depend on it.
    text.reserve(qsizetype(8 + ageText.size() + 9 + dataText.size() + rest.size()));
    text.append("{\"age\":").append(ageText.data(), qsizetype(ageText.size()));
    text.append(",\"data\":").append(dataText.data(), qsizetype(dataText.size()));
    text.append(rest.data(), qsizetype(rest.size()));
    return text;
}

namespace {

// Reads the text of the top-level member "age" and stops; refuses anything else at the top.
class AgeReader : public nlohmann::json_sax<nlohmann::json> {
public:
    // Set only when the top-level "age" holds a string; anything else leaves it empty.
    std::optional<std::string> age;

    bool null() override { return other(); }
    bool boolean(bool) override { return other(); }
    bool number_integer(number_integer_t) override { return other(); }
    bool number_unsigned(number_unsigned_t) override { return other(); }
    bool number_float(number_float_t, const string_t &) override { return other(); }
    bool string(string_t &value) override
    {
        // Returning false stops the parse, so the rest of the text, such as a large "data", is
        // never read.
        if (m_depth == 1 && m_atAge) {
            age = std::move(value);
            return false; // all that was wanted
        }
        return other();
    }
    bool binary(binary_t &) override { return other(); }
    bool start_object(std::size_t) override
    {
        // An "age" that is a map ends the reading with no age; any other nested map is entered.
        if (m_depth == 1 && m_atAge)
            return false;
        ++m_depth;
        return true;
    }
    bool key(string_t &name) override
    {
        m_atAge = m_depth == 1 && name == "age";
        return true;
    }
    // Closing the top-level map brings the depth to 0 and returns false, so a map without a string
    // "age" stops there with age unset.
    bool end_object() override { return --m_depth > 0; }
    bool start_array(std::size_t) override
    {
        // A top-level list is refused at once, as is a list under "age".
        if (m_depth == 0 || (m_depth == 1 && m_atAge))
            return false;
        ++m_depth;
        return true;
    }
    bool end_array() override
    {
        --m_depth;
        return true;
    }
    // Any syntax error met before the age stops the reading with no age.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    // A value where the age should be, or a text at the top instead of a map, ends the reading.
    bool other() { return m_depth > 1 || (m_depth == 1 && !m_atAge); }

    // Open containers around the current value: 0 before the top-level map opens, 1 for its own
    // members, more inside nested values.
    int m_depth = 0;
    // Set by the latest key; a key inside a nested value always clears it, so an "age" below the
    // top is ignored.
    bool m_atAge = false;
};

} // namespace

std::optional<QDateTime> CachedResponse::storedAge(std::string_view text)
{
    AgeReader reader;
    // The final false (non-strict) lets the parse end early without reaching the end of the input;
    // its result is not used, since only reader.age counts.
    nlohmann::json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json, false);
    if (!reader.age)
        return std::nullopt;
    try {
        int microsecond = 0;
        // The sub-millisecond part is dropped here; callers get the QDateTime alone.
        return parseAge(QString::fromStdString(*reader.age), microsecond);
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

CachedResponse CachedResponse::fromJson(const nlohmann::json &json)
{
    // "age" and "statusCode" are required and statusCode must be an integer, so 200.0 is refused;
    // a missing "data" leaves it null, and missing or null "headers" leave none.
    if (!json.is_object())
        malformed("not a map");
    auto age = json.find("age");
    if (age == json.end() || !age->is_string())
        malformed("\"age\" is not a text");
    auto status = json.find("statusCode");
    if (status == json.end() || !status->is_number_integer())
        malformed("\"statusCode\" is not an integer");
    CachedResponse entry;
    entry.age = parseAge(QString::fromStdString(age->get<std::string>()), entry._microsecond);
    entry.statusCode = status->get<int>();
    if (auto data = json.find("data"); data != json.end())
        entry.data = *data;
    auto headers = json.find("headers");
    if (headers != json.end() && !headers->is_null()) {
        if (!headers->is_object())
            malformed("\"headers\" is not a map");
        // Each value list must hold only strings, or the whole entry is refused.
        for (const auto &[name, values] : headers->items()) {
            if (!values.is_array())
                malformed("a header is not a list");
            QStringList texts;
            for (const auto &value : values) {
                if (!value.is_string())
                    malformed("a header value is not a text");
                texts.append(QString::fromStdString(value.get<std::string>()));
            }
            entry.headers[QString::fromStdString(name)] = texts;
        }
    }
    return entry;
}

bool CachedResponse::isValid() const
{
    return isValidAt(age, tk::Clock::current().now());
}

bool CachedResponse::isValidAt(const QDateTime &age, const QDateTime &now)
{
    // Strictly before: an answer received at 10:00:00 is valid at 10:59:59.999 and expired at
    // 11:00:00.
    return now < age.addSecs(kValiditySeconds);
}

HttpResponse CachedResponse::buildResponse(const HttpRequestOptions &request) const
{
    // The rebuilt answer has an empty jsonBody, since its data is not decoded from freshly
    // received text.
    return HttpResponse{statusCode, data, headers, request, {}};
}
