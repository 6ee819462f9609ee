#pragma once

#include "tk/export.h"

#include "tk/message_codec.h"

#include <stdexcept>

namespace tk {

// A plugin's coded failure, as the app-side clients of the plugins throw it from their coroutines.
// A call that no plugin serves fails with the code "channel-not-implemented".
class TK_EXPORT PlatformException : public std::runtime_error {
public:
    PlatformException(QString code, QString message, QCborValue details = {});

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QCborValue &details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QCborValue m_details;
};

// The value of a successful result; throws PlatformException for an error or an unserved call.
TK_EXPORT QCborValue valueOrThrow(const MethodResult &result);

} // namespace tk
