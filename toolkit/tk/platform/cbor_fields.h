#pragma once

#include "tk/export.h"

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tk {

// A channel or field name written as a plain C string.
inline QString latin1(const char *name) { return QString::fromLatin1(name); }

// Reads the fields of one CBOR map as the plugins' protocols define them. The first field of the
// wrong kind is remembered as the error ("<what>.<key>: expected …"); later reads then give
// nothing. A field that is absent or null counts as "not given".
class TK_EXPORT CborFieldReader {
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
    // Service UUID texts (tk/platform/ble_uuid.h), as given or in their canonical form.
    enum class UuidForm { AsGiven, Normalized };
    std::optional<QString> uuid(const QString &key, UuidForm form = UuidForm::AsGiven);
    std::optional<QStringList> uuids(const QString &key, UuidForm form = UuidForm::AsGiven);

    // `value` when every read went well; otherwise none, with `error` set to the first failure.
    template <typename T>
    std::optional<T> result(T value, QString *error) const
    {
        if (ok())
            return value;
        if (error)
            *error = m_error;
        return std::nullopt;
    }

private:
    // The field when it is given and of the kind that `accepts` checks; else none (and an error
    // when it is given but of another kind).
    std::optional<QCborValue> field(const QString &key, const std::function<bool(const QCborValue &)> &accepts,
                                    const QString &expected);

    QCborMap m_map;
    QString m_what;
    QString m_error;
};

// Leaves the field out when it is not given.
template <typename T>
void putOptional(QCborMap &map, const QString &key, const std::optional<T> &value)
{
    if (value)
        map.insert(key, QCborValue(*value));
}

} // namespace tk
