/*
 * Builds PlatformException, whose what() text is "code: message", and converts a MethodResult into
 * its value or a thrown PlatformException.
 */
#include "tk/platform/platform_exception.h"

namespace tk {

PlatformException::PlatformException(QString code, QString message, QCborValue details)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()),
      m_code(std::move(code)), m_message(std::move(message)), m_details(std::move(details))
{
}

QCborValue valueOrThrow(const MethodResult &result)
{
    if (result.isSuccess())
        return result.value();
    if (result.isError())
        throw PlatformException(result.error().code, result.error().message, result.error().details);
    // Neither success nor error means no plugin answered, so this uses the same code as
    // platform::kErrorNotImplemented.
    throw PlatformException(QStringLiteral("channel-not-implemented"), QStringLiteral("No plugin serves this call"));
}

} // namespace tk
