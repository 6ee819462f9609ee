/*
 * Implements the CBOR codec and the method-call envelopes built on it. A call travels as a map
 * with "method" and "args". A successful answer travels as an array tagged 0 and followed by the
 * value, an error answer as an array tagged 1 and followed by code, message and details, and a
 * not-implemented result as no bytes at all. decodeResult reverses this: it turns an empty answer
 * back into not-implemented and anything else it cannot read into a channel-malformed-answer
 * error, so a caller always gets one of the three kinds.
 */
#include "tk/message_codec.h"

#include <QCborArray>
#include <QCborMap>

namespace tk {

QByteArray StandardMessageCodec::encode(const QCborValue &value) { return value.toCbor(); }

QCborValue StandardMessageCodec::decode(const QByteArray &bytes, QString *error)
{
    QCborParserError parseError;
    QCborValue value = QCborValue::fromCbor(bytes, &parseError);
    // On a parse failure the partly read value is dropped and Undefined is returned instead, so
    // callers can test the type without checking the error.
    if (parseError.error != QCborError::NoError) {
        if (error)
            *error = parseError.errorString();
        return QCborValue(QCborSimpleType::Undefined);
    }
    return value;
}

MethodResult MethodResult::success(QCborValue value)
{
    MethodResult r;
    r.m_kind = Kind::Success;
    r.m_value = std::move(value);
    return r;
}

MethodResult MethodResult::error(QString code, QString message, QCborValue details)
{
    MethodResult r;
    r.m_kind = Kind::Error;
    r.m_error = {std::move(code), std::move(message), std::move(details)};
    return r;
}

MethodResult MethodResult::notImplemented() { return MethodResult(); }

QByteArray StandardMethodCodec::encodeMethodCall(const MethodCall &call)
{
    QCborMap map;
    map.insert(QStringLiteral("method"), call.method);
    map.insert(QStringLiteral("args"), call.arguments);
    return StandardMessageCodec::encode(map);
}

bool StandardMethodCodec::decodeMethodCall(const QByteArray &bytes, MethodCall *call)
{
    const QCborValue value = StandardMessageCodec::decode(bytes);
    // Bytes that fail to parse decode to Undefined, which is not a map, so they are rejected here
    // too.
    if (!value.isMap())
        return false;
    const QCborMap map = value.toMap();
    const QCborValue method = map.value(QStringLiteral("method"));
    if (!method.isString())
        return false;
    call->method = method.toString();
    // A missing "args" entry is accepted and gives an undefined argument value.
    call->arguments = map.value(QStringLiteral("args"));
    return true;
}

QByteArray StandardMethodCodec::encodeResult(const MethodResult &result)
{
    switch (result.kind()) {
    case MethodResult::Kind::Success:
        // For example, a success with value 5 encodes as the array [0, 5].
        return StandardMessageCodec::encode(QCborArray{0, result.value()});
    case MethodResult::Kind::Error:
        return StandardMessageCodec::encode(
            QCborArray{1, result.error().code, result.error().message, result.error().details});
    case MethodResult::Kind::NotImplemented:
        break;
    }
    // The empty answer is what decodeResult maps back to notImplemented().
    return {};
}

MethodResult StandardMethodCodec::decodeResult(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    const QCborValue value = StandardMessageCodec::decode(bytes);
    // A non-array value converts to an empty array, so both size checks fail and the
    // malformed-answer error is returned. The default of -1 keeps a tag that is not an integer
    // from matching 0 or 1.
    const QCborArray array = value.toArray();
    if (array.size() == 2 && array.at(0).toInteger(-1) == 0)
        return MethodResult::success(array.at(1));
    if (array.size() == 4 && array.at(0).toInteger(-1) == 1)
        return MethodResult::error(array.at(1).toString(), array.at(2).toString(), array.at(3));
    return MethodResult::error(QStringLiteral("channel-malformed-answer"),
                               QStringLiteral("The answer on the channel could not be decoded"));
}

} // namespace tk
