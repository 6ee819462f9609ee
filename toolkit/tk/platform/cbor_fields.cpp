/*
 * Implements CborFieldReader. The constructor takes the map, or starts out failed when the value
 * is not a map. Each typed read goes through field(), which gives nothing once an error exists and
 * treats absent or null as not given. A field of the wrong kind records the first failure through
 * fail(). Callers read every field, then call result().
 */
#include "tk/platform/cbor_fields.h"

#include "tk/platform/ble_uuid.h"

#include <QCborArray>

namespace tk {

CborFieldReader::CborFieldReader(const QCborValue &value, QString what) : m_what(std::move(what))
{
    // When the value is not a map, the map stays empty and every read gives none.
    if (value.isMap())
        m_map = value.toMap();
    else
        m_error = m_what + QStringLiteral(": expected a map");
}

void CborFieldReader::fail(const QString &key, const QString &expected)
{
    // Only the first failure is kept, e.g. "scanResult.rssi: expected an integer from -1000 to
    // 1000".
    if (m_error.isEmpty())
        m_error = m_what + QLatin1Char('.') + key + QStringLiteral(": expected ") + expected;
}

bool CborFieldReader::has(const QString &key) const
{
    const QCborValue v = m_map.value(key);
    return !v.isUndefined() && !v.isNull();
}

// Raw access without checks or errors, for fields that the caller validates itself.
QCborValue CborFieldReader::value(const QString &key) const { return m_map.value(key); }

std::optional<QCborValue> CborFieldReader::field(const QString &key,
                                                 const std::function<bool(const QCborValue &)> &accepts,
                                                 const QString &expected)
{
    // Once the reader has failed, nothing more is read.
    if (!ok() || !has(key))
        return std::nullopt;
    const QCborValue v = m_map.value(key);
    if (!accepts(v)) {
        fail(key, expected);
        return std::nullopt;
    }
    return v;
}

std::optional<QString> CborFieldReader::string(const QString &key)
{
    const auto v = field(key, &QCborValue::isString, QStringLiteral("a text"));
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

std::optional<bool> CborFieldReader::boolean(const QString &key)
{
    const auto v = field(key, &QCborValue::isBool, QStringLiteral("true or false"));
    return v ? std::optional<bool>(v->toBool()) : std::nullopt;
}

std::optional<qint64> CborFieldReader::integer(const QString &key, qint64 min, qint64 max)
{
    // Both bounds are inclusive; rssi 1001 fails, and so does a non-integer.
    const auto v = field(
        key, [&](const QCborValue &c) { return c.isInteger() && c.toInteger() >= min && c.toInteger() <= max; },
        QStringLiteral("an integer from %1 to %2").arg(min).arg(max));
    return v ? std::optional<qint64>(v->toInteger()) : std::nullopt;
}

std::optional<QByteArray> CborFieldReader::bytes(const QString &key)
{
    const auto v = field(key, &QCborValue::isByteArray, QStringLiteral("bytes"));
    return v ? std::optional<QByteArray>(v->toByteArray()) : std::nullopt;
}

std::optional<QStringList> CborFieldReader::strings(const QString &key)
{
    // A single item that is not text fails the whole list.
    const auto isTextList = [](const QCborValue &c) {
        if (!c.isArray())
            return false;
        for (const QCborValue &item : c.toArray())
            if (!item.isString())
                return false;
        return true;
    };
    const auto v = field(key, isTextList, QStringLiteral("a list of texts"));
    if (!v)
        return std::nullopt;
    QStringList list;
    for (const QCborValue &item : v->toArray())
        list << item.toString();
    return list;
}

std::optional<QString> CborFieldReader::uuid(const QString &key, UuidForm form)
{
    // The text counts as valid when it normalizes; AsGiven returns it untrimmed and in its
    // original case.
    const auto v = field(key, [](const QCborValue &c) { return c.isString() && normalizedServiceUuid(c.toString()); },
                         QStringLiteral("a UUID"));
    if (!v)
        return std::nullopt;
    return form == UuidForm::Normalized ? normalizedServiceUuid(v->toString()) : v->toString();
}

std::optional<QStringList> CborFieldReader::uuids(const QString &key, UuidForm form)
{
    auto list = strings(key);
    if (!list)
        return std::nullopt;
    for (QString &text : *list) {
        const auto normalized = normalizedServiceUuid(text);
        if (!normalized) {
            // The first item that is not a UUID fails the whole list.
            fail(key, QStringLiteral("a list of UUIDs"));
            return std::nullopt;
        }
        if (form == UuidForm::Normalized)
            text = *normalized;
    }
    return list;
}

} // namespace tk
