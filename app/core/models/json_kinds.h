#pragma once

// The JSON value kinds that every model parser of the application accepts, and the reader that
// applies them. A parser either returns a whole record or throws JsonParseError naming the key
// path and what was wrong, e.g. "data.user.media[1].original_url: required text is absent".
//
// Answers are decoded with decodeJson(), which keeps what plain JSON parsers lose: an integer
// written without fraction or exponent stays an integer even beyond 64 bits (held as a tagged
// binary value, see isBigInteger()), so "a number written without fraction or exponent" is told
// from the text as written, never from the value.

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

using Json = nlohmann::json;

class JsonParseError : public std::runtime_error {
public:
    JsonParseError(QString path, QString problem);

    // Key path from the root of the answer, e.g. "data.user.media[1].original_url"; empty for
    // the whole text.
    const QString &path() const { return m_path; }
    const QString &problem() const { return m_problem; }
    QString message() const;

private:
    QString m_path;
    QString m_problem;
};

enum class JsonKind {
    Integer,       // a number written without fraction or exponent (1.0 is not one)
    FloatingPoint, // a number written with a fraction or an exponent (3 is not one)
    Text,
    Boolean,
    List,
    Object,
    DateText,      // ISO form, see parseDateText()
    NumberText,    // a text that reads as a decimal number, see isNumberText()
};

QString toString(JsonKind kind);

// Nesting deeper than this is refused by decodeJson (no answer of the back end comes near it).
inline constexpr std::size_t kMaxJsonDepth = 128;

// Decodes JSON text. Throws JsonParseError (empty path) on malformed text or too deep nesting.
Json decodeJson(std::string_view text);
// Whether decodeJson(text) would answer an object; it reads the text without building anything.
bool isJsonObjectText(std::string_view text);
// Writes a value back as JSON text; integers beyond 64 bits are written as they were read.
std::string encodeJson(const Json &value);
// How many objects and lists lie inside one another at the deepest point of `value` (0 for a
// number, a text ...; 1 for {"a": 1}). decodeJson reads back what is at most kMaxJsonDepth deep.
std::size_t jsonNestingDepth(const Json &value);

// An integer that does not fit 64 bits, as decodeJson keeps it.
bool isBigInteger(const Json &value);
bool isJsonInteger(const Json &value);
bool isJsonFloatingPoint(const Json &value);
bool hasKind(const Json &value, JsonKind kind);
// "null", "integer", "floating-point number", "text", "boolean", "list", "object".
QString describeValue(const Json &value);

// Date text: YYYY-MM-DD, optionally followed by T or a blank and HH, HH:MM or HH:MM:SS with an
// optional fraction of a second (HH:MM:SS.f…) and an optional zone (Z, ±HH:MM or ±HHMM). Without
// zone the result is local time (a wall-clock time that the local zone skips, in the gap when
// summer time begins, is moved forward by the gap's length); with a zone it is that instant, in
// UTC. Either way the result is valid. Out-of-range fields (month 13, 30 February, hour 24 …)
// are refused.
std::optional<QDateTime> parseDateText(std::string_view text);
// Optional sign, digits, optional fraction (. and digits), optional exponent (e or E, optional
// sign, digits). Nothing else, no blanks.
bool isNumberText(std::string_view text);

// Reads the members of one JSON object. "Absent" means a missing key or JSON null alike.
class JsonObjectReader {
public:
    // Throws unless `value` is an object. `path` names `value` in error messages.
    JsonObjectReader(const Json &value, QString path);

    const Json &json() const { return *m_value; }
    const QString &path() const { return m_path; }
    QString pathOf(std::string_view key) const;
    QString pathOf(std::string_view key, std::size_t index) const;

    // The member, or nullptr when it is absent.
    const Json *find(std::string_view key) const;
    [[noreturn]] void fail(std::string_view key, const QString &problem) const;

    // Validated only: the value must be of `kind`; absent is accepted unless `required`.
    void validate(std::string_view key, JsonKind kind, bool required = false) const;

    qint64 integer(std::string_view key) const;
    std::optional<qint64> optionalInteger(std::string_view key) const;
    // A flag sent as the integers 0/1: true only for 1; absent gives false; a boolean fails.
    bool integerFlag(std::string_view key) const;
    bool requiredIntegerFlag(std::string_view key) const;
    double floatingPoint(std::string_view key) const;
    std::optional<double> optionalFloatingPoint(std::string_view key) const;
    QString text(std::string_view key) const;
    std::optional<QString> optionalText(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::optional<bool> optionalBoolean(std::string_view key) const;
    QDateTime dateText(std::string_view key) const;
    std::optional<QDateTime> optionalDateText(std::string_view key) const;
    // A time of day: the text is read as a date text after the fixed prefix "2023-05-01 ".
    std::optional<QDateTime> optionalTimeOfDay(std::string_view key) const;
    const Json &list(std::string_view key) const;
    const Json *optionalList(std::string_view key) const;
    JsonObjectReader object(std::string_view key) const;
    std::optional<JsonObjectReader> optionalObject(std::string_view key) const;
    // Item `index` of the list at `key`, which must be an object.
    JsonObjectReader objectItem(std::string_view key, const Json &list, std::size_t index) const;

    // The object at `key` (required) parsed with T::fromJson.
    template <typename T>
    T parseObject(std::string_view key) const
    {
        const JsonObjectReader member = object(key);
        return T::fromJson(member.json(), member.path());
    }
    // Each item of the list at `key` parsed with T::fromJson, in list order. An absent list gives
    // an empty one unless `required`.
    template <typename T>
    QList<T> parseList(std::string_view key, bool required = true) const
    {
        QList<T> items;
        const Json *list = required ? &this->list(key) : optionalList(key);
        if (!list)
            return items;
        items.reserve(qsizetype(list->size()));
        for (std::size_t i = 0; i < list->size(); ++i)
            items.append(T::fromJson((*list)[i], pathOf(key, i)));
        return items;
    }

private:
    const Json &require(std::string_view key, JsonKind kind) const;
    const Json *accept(std::string_view key, JsonKind kind) const;
    qint64 toInt64(std::string_view key, const Json &value) const;

    const Json *m_value;
    QString m_path;
};
