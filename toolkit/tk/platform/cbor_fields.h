#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace tk {

// Reads the fields of one CBOR map as the plugins' protocols define them. The first field of the
// wrong kind is remembered as the error ("<what>.<key>: expected …"); later reads then give
// nothing. A field that is absent or null counts as "not given".
class CborFieldReader {
public:
    CborFieldReader(const QCborValue &value, QString what);

    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    void fail(const QString &key, const QString &expected);

    bool has(const QString &key) const;
    QCborValue value(const QString &key) const;
    std::optional<QString> string(const QString &key);
    std::optional<bool> boolean(const QString &key);
    std::optional<qint64> integer(const QString &key, qint64 min, qint64 max);
    std::optional<QByteArray> bytes(const QString &key);
    std::optional<QStringList> strings(const QString &key);

private:
    QCborMap m_map;
    QString m_what;
    QString m_error;
};

// Writers that leave a field out when it is not given.
inline void putOptional(QCborMap &map, const QString &key, const std::optional<QString> &value)
{
    if (value)
        map.insert(key, *value);
}
inline void putOptional(QCborMap &map, const QString &key, const std::optional<bool> &value)
{
    if (value)
        map.insert(key, *value);
}
inline void putOptional(QCborMap &map, const QString &key, const std::optional<qint64> &value)
{
    if (value)
        map.insert(key, *value);
}
inline void putOptional(QCborMap &map, const QString &key, const std::optional<QByteArray> &value)
{
    if (value)
        map.insert(key, *value);
}

} // namespace tk
