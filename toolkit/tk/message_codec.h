#pragma once

#include "tk/export.h"

#include <QByteArray>
#include <QCborValue>
#include <QString>

namespace tk {

// The one standard codec of the message channels: CBOR through Qt's QCbor classes. Whatever is sent
// is encoded to bytes and decoded again on the other side, so the two sides never share an object.
struct TK_EXPORT StandardMessageCodec {
    static QByteArray encode(const QCborValue &value);
    // Malformed bytes decode to an undefined value and set `error` when given.
    static QCborValue decode(const QByteArray &bytes, QString *error = nullptr);
};

struct TK_EXPORT MethodCall {
    QString method;
    QCborValue arguments;
};

struct TK_EXPORT ChannelError {
    QString code;
    QString message;
    QCborValue details;
};

// The answer to one method call: a value, a coded error, or "nobody implements this".
class TK_EXPORT MethodResult {
public:
    enum class Kind { Success, Error, NotImplemented };

    MethodResult() = default;
    static MethodResult success(QCborValue value = {});
    static MethodResult error(QString code, QString message = {}, QCborValue details = {});
    static MethodResult notImplemented();

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }
    const QCborValue &value() const { return m_value; }
    const ChannelError &error() const { return m_error; }

private:
    Kind m_kind = Kind::NotImplemented;
    QCborValue m_value;
    ChannelError m_error;
};

// Envelopes of method calls and their answers on top of StandardMessageCodec.
struct TK_EXPORT StandardMethodCodec {
    static QByteArray encodeMethodCall(const MethodCall &call);
    static bool decodeMethodCall(const QByteArray &bytes, MethodCall *call);
    // A not-implemented result encodes as an empty answer.
    static QByteArray encodeResult(const MethodResult &result);
    static MethodResult decodeResult(const QByteArray &bytes);
};

} // namespace tk
