/*
 * Decodes answer text into a Json tree through a SAX handler that keeps integers beyond 64 bits as
 * tagged binary values holding their digits, and encodes trees back so that those digits come out
 * unchanged. The kind checks, the ISO date parser and the number-text check feed JsonObjectReader.
 * Its accessors go through find, accept and require: find treats a missing key and null alike,
 * accept checks the kind of a present value, and require also refuses absence. Every failure is
 * thrown as JsonParseError carrying the dotted key path built by pathOf, so a model parser either
 * gets a value of the asked kind or leaves by exception.
 */
#include "core/models/json_kinds.h"

#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

namespace {

// Subtype of the binary values that hold an integer written beyond 64 bits (its digits as text).
constexpr std::uint8_t kBigIntegerSubtype = 0x49; // 'I'

// The what() text is the path and the problem joined by ": ", or the problem alone when the path
// is empty, e.g. "data.id: required integer is absent".
std::string whatText(const QString &path, const QString &problem)
{
    return (path.isEmpty() ? problem : path + QStringLiteral(": ") + problem).toStdString();
}

// Decides from the raw token, not from the value: a long run of digits has none of '.', 'e' or 'E'
// and counts as an integer, while "1.0" and "1e3" do not.
bool writtenAsInteger(std::string_view raw)
{
    return raw.find_first_of(".eE") == std::string_view::npos;
}

// Builds the document from parser events, keeping integers beyond 64 bits as written.
class DomBuilder {
public:
    // The decoded document; meaningful only after sax_parse has returned true.
    Json root;
    // Set by parse_error or by open when the depth limit is hit; decodeJson puts it into its
    // message.
    std::string error;

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(Json::number_integer_t value) { return put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
    // The parser reports an integer too large for 64 bits as a float. When the raw token has no
    // fraction or exponent, its characters are stored as a binary value with kBigIntegerSubtype,
    // so no digit is lost to rounding.
    bool number_float(Json::number_float_t value, const std::string &raw)
    {
        if (writtenAsInteger(raw))
            return put(Json::binary(Json::binary_t::container_type(raw.begin(), raw.end()), kBigIntegerSubtype));
        return put(value);
    }
    bool string(std::string &value) { return put(std::move(value)); }
    bool binary(Json::binary_t &value) { return put(std::move(value)); }
    bool start_object(std::size_t) { return open(Json::object()); }
    // m_slot points at the member just made for this key; the next value or container is stored
    // through it.
    bool key(std::string &key)
    {
        m_slot = &(*m_stack.back())[key]; // a repeated key keeps its last value
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    // Returning false stops sax_parse, which then returns false to decodeJson.
    bool parse_error(std::size_t, const std::string &, const nlohmann::json::exception &ex)
    {
        error = ex.what();
        return false;
    }

private:
    // Puts a finished value where the parser stands: as root at top level, appended to an open
    // array, or into the slot key() made for an open object. It returns where the value landed, so
    // open() can descend into it.
    Json *place(Json &&value)
    {
        if (m_stack.empty()) {
            root = std::move(value);
            return &root;
        }
        Json &top = *m_stack.back();
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        *m_slot = std::move(value);
        return m_slot;
    }
    template <typename V>
    bool put(V &&value)
    {
        // Scalars are placed but never pushed, so they never deepen the stack.
        place(Json(std::forward<V>(value)));
        return true;
    }
    // Refuses a container once kMaxJsonDepth containers are open: with the limit 128, the 128th
    // nested bracket opens at stack size 127 and the 129th is refused at size 128.
    bool open(Json &&container)
    {
        if (m_stack.size() >= kMaxJsonDepth) {
            error = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        m_stack.push_back(place(std::move(container)));
        return true;
    }
    // sax_parse reports an end only for a container it has opened, so there is always an entry to
    // pop.
    bool close()
    {
        m_stack.pop_back();
        return true;
    }

    // Open containers, innermost last. The pointers stay usable because new items only go into the
    // innermost container; an array push that moves its earlier items only moves items that are
    // already closed.
    std::vector<Json *> m_stack;
    // The slot made by the latest key(); it is used only while an object is innermost.
    Json *m_slot = nullptr;
};

// Writes containers by hand instead of with dump(), so that big integers inside them come out as
// their digits rather than as binary. Keys go through dump() for JSON string escaping. Members
// come in the order the object iterates, which for nlohmann::json is sorted by key.
void encodeInto(const Json &value, std::string &out)
{
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            out += Json(key).dump();
            out += ':';
            encodeInto(member, out);
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i)
                out += ',';
            encodeInto(value[i], out);
        }
        out += ']';
        break;
    }
    // A binary value without the big-integer subtype falls through and is written by dump() like
    // any other scalar.
    case Json::value_t::binary:
        if (isBigInteger(value)) {
            out.append(value.get_binary().begin(), value.get_binary().end());
            break;
        }
        [[fallthrough]];
    default:
        out += value.dump();
    }
}

// Reads exactly `count` ASCII digits at `pos`.
bool digits(std::string_view text, std::size_t &pos, std::size_t count, int &out)
{
    // Fails when fewer than count characters remain or when any of them is not a digit; pos and
    // out change only on success.
    if (text.size() - pos < count)
        return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    out = value;
    return true;
}

// Moves past c only when it is the next character; at the end of the text it returns false.
bool consume(std::string_view text, std::size_t &pos, char c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Returns the first position at or after pos that is not a digit, or pos itself when none is a
// digit.
std::size_t skipDigits(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
        ++pos;
    return pos;
}

// The local date-time with this wall-clock date and time. A time that the clocks skipped (the
// gap when summer time begins) is read with the offset in force before the jump, which moves it
// forward by the gap's length (02:30 in a one-hour gap becomes 03:30), as the common platforms
// do; the result is never invalid.
QDateTime localWallClock(QDate date, QTime time)
{
    QDateTime local(date, time, Qt::LocalTime);
    // With a valid date and time, Qt gives an invalid local date-time only for a wall-clock time
    // that the local zone skips.
    if (local.isValid())
        return local;
    constexpr qint64 kDayMs = 24 * 3600 * 1000;
    // wall is the wall-clock reading counted as if it were UTC; taking away the offset that held
    // before the jump turns it into a real instant.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    // A day earlier lies before the jump (no zone changes its offset twice within a day).
    const int offsetBefore = QDateTime::fromMSecsSinceEpoch(wall - kDayMs, Qt::LocalTime).offsetFromUtc();
    // E.g. in a zone going from +01:00 to +02:00: 02:30 wall minus 3600 s is 01:30 UTC, which
    // local time then shows as 03:30.
    return QDateTime::fromMSecsSinceEpoch(wall - qint64(offsetBefore) * 1000, Qt::LocalTime);
}

} // namespace

// what() is fixed here from the path and the problem, and message() only converts it.
JsonParseError::JsonParseError(QString path, QString problem)
    : std::runtime_error(whatText(path, problem)), m_path(std::move(path)), m_problem(std::move(problem))
{
}

QString JsonParseError::message() const
{
    return QString::fromStdString(what());
}

// These names appear in the reader's messages, e.g. "expected integer, found text"; a value
// outside the enum gives an empty string.
QString toString(JsonKind kind)
{
    switch (kind) {
    case JsonKind::Integer:
        return QStringLiteral("integer");
    case JsonKind::FloatingPoint:
        return QStringLiteral("floating-point number");
    case JsonKind::Text:
        return QStringLiteral("text");
    case JsonKind::Boolean:
        return QStringLiteral("boolean");
    case JsonKind::List:
        return QStringLiteral("list");
    case JsonKind::Object:
        return QStringLiteral("object");
    case JsonKind::DateText:
        return QStringLiteral("date text");
    case JsonKind::NumberText:
        return QStringLiteral("number text");
    }
    return {};
}

// The final true makes sax_parse refuse anything but whitespace after the value. A failure comes
// either from parse_error or from the depth check in open, and either way the reason is left in
// builder.error.
Json decodeJson(std::string_view text)
{
    DomBuilder builder;
    if (!Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true)) {
        throw JsonParseError(QString(), QStringLiteral("not valid JSON (%1)").arg(QString::fromStdString(builder.error)));
    }
    return std::move(builder.root);
}

namespace {

// Follows the parser's events as DomBuilder does, with its depth limit, and keeps only whether the
// text is one object.
class ObjectTextCheck {
public:
    // Set only by the first event, which belongs to the top-level value.
    bool isObject = false;

    bool null() { return value(false); }
    bool boolean(bool) { return value(false); }
    bool number_integer(Json::number_integer_t) { return value(false); }
    bool number_unsigned(Json::number_unsigned_t) { return value(false); }
    bool number_float(Json::number_float_t, const std::string &) { return value(false); }
    bool string(std::string &) { return value(false); }
    bool binary(Json::binary_t &) { return value(false); }
    bool start_object(std::size_t) { return open(true); }
    bool key(std::string &) { return true; }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    // Returning false makes sax_parse fail, so isJsonObjectText answers false.
    bool parse_error(std::size_t, const std::string &, const nlohmann::json::exception &) { return false; }

private:
    // Only the first event counts; later events, for nested values, leave isObject unchanged.
    bool value(bool object)
    {
        if (m_first) {
            m_first = false;
            isObject = object;
        }
        return true;
    }
    // Uses the same limit as DomBuilder::open, so text too deep for decodeJson is refused here
    // too.
    bool open(bool object)
    {
        if (m_depth >= kMaxJsonDepth)
            return false;
        ++m_depth;
        return value(object);
    }
    bool close()
    {
        --m_depth;
        return true;
    }

    std::size_t m_depth = 0;
    bool m_first = true;
};

} // namespace

// Both conditions are needed: "{} x" fails the strict parse, and "[1]" parses but its first event
// is not an object.
bool isJsonObjectText(std::string_view text)
{
    ObjectTextCheck check;
    return Json::sax_parse(text.begin(), text.end(), &check, nlohmann::json::input_format_t::json, true) &&
           check.isObject;
}

std::string encodeJson(const Json &value)
{
    std::string out;
    encodeInto(value, out);
    return out;
}

// Recursive: an empty object or list counts 1, and {"a": [1]} counts 2 because the list adds a
// level below the object.
std::size_t jsonNestingDepth(const Json &value)
{
    if (!value.is_object() && !value.is_array())
        return 0;
    std::size_t deepest = 0;
    for (const Json &member : value)
        deepest = std::max(deepest, jsonNestingDepth(member));
    return deepest + 1;
}

// Binary values with no subtype or with another subtype are not big integers.
bool isBigInteger(const Json &value)
{
    return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == kBigIntegerSubtype;
}

// is_number_integer holds for both signed and unsigned values, so negatives down to -2^63 and
// positives up to 2^64-1 count, and big integers count as well.
bool isJsonInteger(const Json &value)
{
    return value.is_number_integer() || isBigInteger(value);
}

bool isJsonFloatingPoint(const Json &value)
{
    return value.is_number_float();
}

// DateText and NumberText are text whose content must also pass parseDateText or isNumberText; a
// number value is never NumberText.
bool hasKind(const Json &value, JsonKind kind)
{
    switch (kind) {
    case JsonKind::Integer:
        return isJsonInteger(value);
    case JsonKind::FloatingPoint:
        return isJsonFloatingPoint(value);
    case JsonKind::Text:
        return value.is_string();
    case JsonKind::Boolean:
        return value.is_boolean();
    case JsonKind::List:
        return value.is_array();
    case JsonKind::Object:
        return value.is_object();
    case JsonKind::DateText:
        return value.is_string() && parseDateText(value.get_ref<const std::string &>()).has_value();
    case JsonKind::NumberText:
        return value.is_string() && isNumberText(value.get_ref<const std::string &>());
    }
    return false;
}

// The order matters: a big integer, which is binary, is named "integer", and only other binary
// values reach the last answer.
QString describeValue(const Json &value)
{
    if (value.is_null())
        return QStringLiteral("null");
    if (isJsonInteger(value))
        return QStringLiteral("integer");
    if (value.is_number_float())
        return QStringLiteral("floating-point number");
    if (value.is_string())
        return QStringLiteral("text");
    if (value.is_boolean())
        return QStringLiteral("boolean");
    if (value.is_array())
        return QStringLiteral("list");
    if (value.is_object())
        return QStringLiteral("object");
    return QStringLiteral("binary data");
}

// Worked example: "…T08:15:30.5+02:00" reads the time 08:15:30.500 and the offset +7200 s, giving
// 06:15:30.500 UTC on the same day.
std::optional<QDateTime> parseDateText(std::string_view text)
{
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0;
    if (!digits(text, pos, 4, year) || !consume(text, pos, '-') || !digits(text, pos, 2, month)
        || !consume(text, pos, '-') || !digits(text, pos, 2, day))
        return std::nullopt;
    // QDate has no year 0, so a year written as 0000 also ends here.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    // A bare date stands for local midnight.
    if (pos == text.size())
        return localWallClock(date, QTime(0, 0));
    // Only a T or a single blank may separate the date from the time.
    if (!consume(text, pos, 'T') && !consume(text, pos, ' '))
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!digits(text, pos, 2, hour))
        return std::nullopt;
    // Minutes and seconds may each appear only after the field before them, so "08" and "08:15"
    // read as 08:00:00 and 08:15:00.
    if (consume(text, pos, ':')) {
        if (!digits(text, pos, 2, minute))
            return std::nullopt;
        if (consume(text, pos, ':')) {
            if (!digits(text, pos, 2, second))
                return std::nullopt;
            if (consume(text, pos, '.')) {
                // end marks the end of the fraction digits; e.g. ".5" gives 500 ms and ".123456"
                // gives 123 ms.
                const std::size_t end = skipDigits(text, pos);
                if (end == pos)
                    return std::nullopt;
                // Milliseconds: the first three digits, padded; finer digits are dropped.
                for (std::size_t i = 0; i < 3; ++i)
                    msec = msec * 10 + (pos + i < end ? text[pos + i] - '0' : 0);
                pos = end;
            }
        }
    }
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;
    // Without a zone the time is local, as for a bare date.
    if (pos == text.size())
        return localWallClock(date, time);

    int offsetSeconds = 0;
    // Z leaves the offset at 0; this branch only consumes the letter.
    if (consume(text, pos, 'Z')) {
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int hours = 0, minutes = 0;
        if (!digits(text, pos, 2, hours))
            return std::nullopt;
        // The colon in the offset is optional, so +0200 and +02:00 read alike, but the offset
        // minutes are always required.
        consume(text, pos, ':');
        if (!digits(text, pos, 2, minutes) || hours > 23 || minutes > 59)
            return std::nullopt;
        // E.g. -05:30 gives -(5*3600 + 30*60) = -19800 s.
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    } else {
        return std::nullopt;
    }
    // Anything after the zone refuses the whole text.
    if (pos != text.size())
        return std::nullopt;
    // Taking away the offset turns the written reading into UTC: 08:00+02:00 becomes 06:00 UTC,
    // and 08:00-05:30 becomes 13:30 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

// "-1.5e+3" and "007" pass; ".5", "5.", "1e" and " 1" fail, because each run of digits must be
// non-empty and nothing may remain afterwards.
bool isNumberText(std::string_view text)
{
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    std::size_t end = skipDigits(text, pos);
    if (end == pos)
        return false;
    pos = end;
    if (consume(text, pos, '.')) {
        end = skipDigits(text, pos);
        if (end == pos)
            return false;
        pos = end;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        end = skipDigits(text, pos);
        if (end == pos)
            return false;
        pos = end;
    }
    return pos == text.size();
}

// --- JsonObjectReader ---------------------------------------------------------------------------

JsonObjectReader::JsonObjectReader(const Json &value, QString path) : m_value(&value), m_path(std::move(path))
{
    // Null is reported as absent, matching find(), which treats null members as missing.
    if (!value.is_object()) {
        throw JsonParseError(m_path, value.is_null() ? QStringLiteral("required object is absent")
                                                     : QStringLiteral("expected object, found %1").arg(describeValue(value)));
    }
}

// E.g. path "data.user" and key "media" give "data.user.media"; at the root the key stands alone.
QString JsonObjectReader::pathOf(std::string_view key) const
{
    const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    return m_path.isEmpty() ? name : m_path + u'.' + name;
}

// Adds the list index, e.g. "data.user.media[1]".
QString JsonObjectReader::pathOf(std::string_view key, std::size_t index) const
{
    return pathOf(key) + u'[' + QString::number(index) + u']';
}

// A member holding JSON null counts as absent, so the optional accessors answer nullopt for it and
// the required ones fail.
const Json *JsonObjectReader::find(std::string_view key) const
{
    const auto it = m_value->find(key);
    if (it == m_value->end() || it->is_null())
        return nullptr;
    return &*it;
}

void JsonObjectReader::fail(std::string_view key, const QString &problem) const
{
    throw JsonParseError(pathOf(key), problem);
}

// fail throws, so the second fail is reached only for a value that is not text at all. A text of
// the wrong form gets a message about its content, e.g. "text is not a date text", since
// describeValue would only say "text".
const Json *JsonObjectReader::accept(std::string_view key, JsonKind kind) const
{
    const Json *value = find(key);
    if (!value || hasKind(*value, kind))
        return value;
    if ((kind == JsonKind::DateText || kind == JsonKind::NumberText) && value->is_string())
        fail(key, QStringLiteral("text is not a %1").arg(toString(kind)));
    fail(key, QStringLiteral("expected %1, found %2").arg(toString(kind), describeValue(*value)));
}

// accept throws for a wrong kind, so the absent message is reached only for a missing or null
// member.
const Json &JsonObjectReader::require(std::string_view key, JsonKind kind) const
{
    if (const Json *value = accept(key, kind))
        return *value;
    fail(key, QStringLiteral("required %1 is absent").arg(toString(kind)));
}

// Serves members that a model checks but does not keep; the value found is dropped.
void JsonObjectReader::validate(std::string_view key, JsonKind kind, bool required) const
{
    if (required)
        require(key, kind);
    else
        accept(key, kind);
}

// Unsigned values above 2^63-1 and big integers fail; anything else of the Integer kind is a
// signed 64-bit value. E.g. 18446744073709551615 decodes as unsigned and fails, while
// -9223372036854775808 decodes as signed and passes.
qint64 JsonObjectReader::toInt64(std::string_view key, const Json &value) const
{
    if (value.is_number_unsigned()) {
        const auto u = value.get<Json::number_unsigned_t>();
        if (u > Json::number_unsigned_t(std::numeric_limits<qint64>::max()))
            fail(key, QStringLiteral("integer does not fit 64 bits"));
        return qint64(u);
    }
    if (value.is_number_integer())
        return value.get<Json::number_integer_t>();
    fail(key, QStringLiteral("integer does not fit 64 bits"));
}

qint64 JsonObjectReader::integer(std::string_view key) const
{
    return toInt64(key, require(key, JsonKind::Integer));
}

std::optional<qint64> JsonObjectReader::optionalInteger(std::string_view key) const
{
    if (const Json *value = accept(key, JsonKind::Integer))
        return toInt64(key, *value);
    return std::nullopt;
}

// A big integer passes the kind check but is never 1, so it gives false.
bool JsonObjectReader::integerFlag(std::string_view key) const
{
    const Json *value = accept(key, JsonKind::Integer);
    return value && value->is_number_integer() && *value == 1;
}

bool JsonObjectReader::requiredIntegerFlag(std::string_view key) const
{
    const Json &value = require(key, JsonKind::Integer);
    return value.is_number_integer() && value == 1;
}

double JsonObjectReader::floatingPoint(std::string_view key) const
{
    return require(key, JsonKind::FloatingPoint).get<double>();
}

std::optional<double> JsonObjectReader::optionalFloatingPoint(std::string_view key) const
{
    if (const Json *value = accept(key, JsonKind::FloatingPoint))
        return value->get<double>();
    return std::nullopt;
}

QString JsonObjectReader::text(std::string_view key) const
{
    return QString::fromStdString(require(key, JsonKind::Text).get_ref<const std::string &>());
}

std::optional<QString> JsonObjectReader::optionalText(std::string_view key) const
{
    if (const Json *value = accept(key, JsonKind::Text))
        return QString::fromStdString(value->get_ref<const std::string &>());
    return std::nullopt;
}

bool JsonObjectReader::boolean(std::string_view key) const
{
    return require(key, JsonKind::Boolean).get<bool>();
}

std::optional<bool> JsonObjectReader::optionalBoolean(std::string_view key) const
{
    if (const Json *value = accept(key, JsonKind::Boolean))
        return value->get<bool>();
    return std::nullopt;
}

// require has already checked through parseDateText that the text parses, so the optional here
// always holds a value.
QDateTime JsonObjectReader::dateText(std::string_view key) const
{
    return *parseDateText(require(key, JsonKind::DateText).get_ref<const std::string &>());
}

std::optional<QDateTime> JsonObjectReader::optionalDateText(std::string_view key) const
{
    if (const Json *value = accept(key, JsonKind::DateText))
        return parseDateText(value->get_ref<const std::string &>());
    return std::nullopt;
}

// The fixed date prefix lets parseDateText do the work, so "08", "08:15" and "08:15:30Z" are
// accepted. The result carries that fixed date, in UTC when an offset is given and in local time
// otherwise.
std::optional<QDateTime> JsonObjectReader::optionalTimeOfDay(std::string_view key) const
{
    const Json *value = accept(key, JsonKind::Text);
    if (!value)
        return std::nullopt;
    if (auto time = parseDateText("2023-05-01 " + value->get_ref<const std::string &>()))
        return time;
    // A text that does not read as a time of day gets its own message, separate from a wrong kind.
    fail(key, QStringLiteral("text is not a time of day"));
}

const Json &JsonObjectReader::list(std::string_view key) const
{
    return require(key, JsonKind::List);
}

const Json *JsonObjectReader::optionalList(std::string_view key) const
{
    return accept(key, JsonKind::List);
}

// The child reader's path extends this one, so errors found deeper report the full key path.
JsonObjectReader JsonObjectReader::object(std::string_view key) const
{
    return JsonObjectReader(require(key, JsonKind::Object), pathOf(key));
}

std::optional<JsonObjectReader> JsonObjectReader::optionalObject(std::string_view key) const
{
    if (const Json *value = accept(key, JsonKind::Object))
        return JsonObjectReader(*value, pathOf(key));
    return std::nullopt;
}

// Expects list to be the list read at key and index to lie within it. The item must be an object,
// or the constructor throws with a path such as "users[0]".
JsonObjectReader JsonObjectReader::objectItem(std::string_view key, const Json &list, std::size_t index) const
{
    return JsonObjectReader(list[index], pathOf(key, index));
}
