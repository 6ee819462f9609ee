#include "tk/platform/cbor_fields.h"

#include <QCborArray>

namespace tk {

CborFieldReader::CborFieldReader(const QCborValue &value, QString what) : m_what(std::move(what))
{
    if (value.isMap())
        m_map = value.toMap();
    else
        m_error = m_what + QStringLiteral(": expected a map");
}

void CborFieldReader::fail(const QString &key, const QString &expected)
{
    if (m_error.isEmpty())
        m_error = m_what + QLatin1Char('.') + key + QStringLiteral(": expected ") + expected;
}

bool CborFieldReader::has(const QString &key) const
{
    const QCborValue v = m_map.value(key);
    return !v.isUndefined() && !v.isNull();
}

QCborValue CborFieldReader::value(const QString &key) const { return m_map.value(key); }

std::optional<QString> CborFieldReader::string(const QString &key)
{
    if (!ok() || !has(key))
        return std::nullopt;
    const QCborValue v = m_map.value(key);
    if (!v.isString()) {
        fail(key, QStringLiteral("a text"));
        return std::nullopt;
    }
    return v.toString();
}

std::optional<bool> CborFieldReader::boolean(const QString &key)
{
    if (!ok() || !has(key))
        return std::nullopt;
    const QCborValue v = m_map.value(key);
    if (!v.isBool()) {
        fail(key, QStringLiteral("true or false"));
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<qint64> CborFieldReader::integer(const QString &key, qint64 min, qint64 max)
{
    if (!ok() || !has(key))
        return std::nullopt;
    const QCborValue v = m_map.value(key);
    if (!v.isInteger() || v.toInteger() < min || v.toInteger() > max) {
        fail(key, QStringLiteral("an integer from %1 to %2").arg(min).arg(max));
        return std::nullopt;
    }
    return v.toInteger();
}

std::optional<QByteArray> CborFieldReader::bytes(const QString &key)
{
    if (!ok() || !has(key))
        return std::nullopt;
    const QCborValue v = m_map.value(key);
    if (!v.isByteArray()) {
        fail(key, QStringLiteral("bytes"));
        return std::nullopt;
    }
    return v.toByteArray();
}

std::optional<QStringList> CborFieldReader::strings(const QString &key)
{
    if (!ok() || !has(key))
        return std::nullopt;
    const QCborValue v = m_map.value(key);
    QStringList list;
    bool good = v.isArray();
    if (good) {
        for (const QCborValue &item : v.toArray()) {
            if (!item.isString()) {
                good = false;
                break;
            }
            list << item.toString();
        }
    }
    if (!good) {
        fail(key, QStringLiteral("a list of texts"));
        return std::nullopt;
    }
    return list;
}

} // namespace tk
