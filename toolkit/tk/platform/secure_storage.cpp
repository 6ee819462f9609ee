/*
 * Sends the key store's read, write and delete calls, each carrying the key in a CBOR map, with
 * write adding the value. Only read decodes its answer: null or undefined means there is no entry,
 * and any text is the stored secret.
 */
#include "tk/platform/secure_storage.h"

#include <QCborMap>

namespace tk {

namespace ch = secure_storage_channel;

SecureStorage::SecureStorage(BinaryMessenger &messenger) : m_channel(messenger, QString::fromLatin1(ch::kName)) {}

QCoro::Task<PlatformResult<std::optional<QString>>> SecureStorage::read(const QString &key) const
{
    using Result = PlatformResult<std::optional<QString>>;
    return platform::invoke<std::optional<QString>>(
        m_channel, QString::fromLatin1(ch::kRead), QCborMap{{QLatin1String(ch::kKey), key}},
        [](const QCborValue &value) {
            // An absent entry is a success holding std::nullopt, so callers can tell "no entry"
            // apart from a failed key store.
            if (value.isNull() || value.isUndefined())
                return Result::success(std::nullopt);
            if (!value.isString())
                return platform::badAnswer<std::optional<QString>>(QStringLiteral("read: not a text"));
            return Result::success(value.toString());
        });
}

QCoro::Task<PlatformStatus> SecureStorage::write(const QString &key, const QString &value) const
{
    // Any value in the answer is ignored; only a plugin error or an unserved call makes write or
    // remove fail.
    return platform::invokeStatus(m_channel, QString::fromLatin1(ch::kWrite),
                                  QCborMap{{QLatin1String(ch::kKey), key}, {QLatin1String(ch::kValue), value}});
}

QCoro::Task<PlatformStatus> SecureStorage::remove(const QString &key) const
{
    return platform::invokeStatus(m_channel, QString::fromLatin1(ch::kDelete), QCborMap{{QLatin1String(ch::kKey), key}});
}

} // namespace tk
