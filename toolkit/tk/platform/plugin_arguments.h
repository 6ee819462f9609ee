#pragma once

#include "tk/export.h"

#include "tk/message_codec.h"

#include <QCborMap>
#include <QCborValue>
#include <QString>

#include <optional>

namespace tk::platform {

// Reads the arguments of a method call on the plugin side. The arguments must be a map; each
// getter checks the type of one member. The first problem is kept and the getters then return
// empty values, so a handler reads everything and checks ok() once:
//
//     ArgumentReader args(call.arguments);
//     const QString key = args.string("key");
//     if (!args.ok())
//         return result(args.error());
class TK_EXPORT ArgumentReader {
public:
    explicit ArgumentReader(const QCborValue &arguments);

    QString string(const char *name, bool allowEmpty = false);
    std::optional<QString> optionalString(const char *name);
    qint64 integer(const char *name);
    // An integer or a floating-point number.
    double number(const char *name);
    bool boolean(const char *name);
    std::optional<bool> optionalBoolean(const char *name);
    // Any value; a missing member is an error.
    QCborValue value(const char *name);
    // An array, or an empty one when the member is missing.
    QCborArray optionalArray(const char *name);

    bool ok() const { return m_problem.isEmpty(); }
    // An invalid-argument error that names the first problem.
    MethodResult error() const;

private:
    QCborValue member(const char *name, bool required);
    void fail(const QString &problem);

    QCborMap m_map;
    QString m_problem;
};

} // namespace tk::platform
