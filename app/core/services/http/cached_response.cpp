#include "core/services/http/cached_response.h"

#include <tk/clock.h>

#include <QRegularExpression>
#include <QTimeZone>

#include <stdexcept>

namespace {

[[noreturn]] void malformed(const char *what)
{
    throw std::invalid_argument(std::string("cached response: ") + what);
}

// Reads "yyyy-MM-dd HH:mm:ss[.f…]" (a "T" in place of the blank, an optional zone) as a local
// date-time, with the microseconds below the millisecond in `microsecond`.
QDateTime parseAge(const QString &text, int &microsecond)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:[.,](\d{1,6}))?(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        malformed("\"age\" is not a date-time text");
    QString fraction = m.captured(7);
    fraction = fraction.leftJustified(6, QLatin1Char('0'));
    const int micros = fraction.toInt();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), micros / 1000);
    if (!date.isValid() || !time.isValid())
        malformed("\"age\" is not a valid date-time");
    microsecond = micros % 1000;
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return QDateTime(date, time);
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        offset = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
        if (zone.startsWith(QLatin1Char('-')))
            offset = -offset;
    }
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
    if (microsecond != 0)
        text += QStringLiteral("%1").arg(microsecond, 3, 10, QLatin1Char('0'));
    return text;
}

nlohmann::json CachedResponse::toJson() const
{
    nlohmann::json headerMap = nlohmann::json::object();
    for (const auto &[name, values] : headers) {
        nlohmann::json list = nlohmann::json::array();
        for (const QString &value : values)
            list.push_back(value.toStdString());
        headerMap[name.toStdString()] = std::move(list);
    }
    return {
        {"data", data},
        {"age", formatAge(age, _microsecond).toStdString()},
        {"statusCode", statusCode},
        {"headers", std::move(headerMap)},
    };
}

CachedResponse CachedResponse::fromJson(const nlohmann::json &json)
{
    CachedResponse entry;
    read(json, entry, true);
    return entry;
}

bool CachedResponse::isExpired(const nlohmann::json &json)
{
    CachedResponse entry;
    read(json, entry, false);
    return !entry.isValid();
}

void CachedResponse::read(const nlohmann::json &json, CachedResponse &entry, bool withData)
{
    if (!json.is_object())
        malformed("not a map");
    auto age = json.find("age");
    if (age == json.end() || !age->is_string())
        malformed("\"age\" is not a text");
    auto status = json.find("statusCode");
    if (status == json.end() || !status->is_number_integer())
        malformed("\"statusCode\" is not an integer");
    entry.age = parseAge(QString::fromStdString(age->get<std::string>()), entry._microsecond);
    entry.statusCode = status->get<int>();
    if (auto data = json.find("data"); withData && data != json.end())
        entry.data = *data;
    auto headers = json.find("headers");
    if (headers != json.end() && !headers->is_null()) {
        if (!headers->is_object())
            malformed("\"headers\" is not a map");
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
}

bool CachedResponse::isValid() const
{
    return tk::Clock::current().now() < age.addSecs(kValiditySeconds);
}

HttpResponse CachedResponse::buildResponse(const HttpRequestOptions &request) const
{
    return HttpResponse{statusCode, data, headers, request};
}
