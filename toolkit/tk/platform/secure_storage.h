#pragma once

#include "tk/export.h"

#include "tk/messenger.h"
#include "tk/method_channel.h"
#include "tk/platform/platform_result.h"

#include <optional>

namespace tk {

// The channel of the platform key store. Calls: "read" {key} → text or null; "write" {key, value};
// "delete" {key} (a missing entry is no error).
namespace secure_storage_channel {
inline constexpr char kName[] = "quorvin/secure_storage";
inline constexpr char kRead[] = "read";
inline constexpr char kWrite[] = "write";
inline constexpr char kDelete[] = "delete";
inline constexpr char kKey[] = "key";
inline constexpr char kValue[] = "value";
// No key store can be reached (no session bus, no secret service, no back end on this platform).
inline constexpr char kErrorUnavailable[] = "key-store-unavailable";
// The key store refused (locked and not unlocked, or the user said no).
inline constexpr char kErrorAccessDenied[] = "key-store-access-denied";
// Any other failure of the key store.
inline constexpr char kErrorFailed[] = "key-store-error";
} // namespace secure_storage_channel

// Secrets in the platform key store (the keychain on macOS, the secret service on Linux). Nothing is
// ever kept in the clear: without a usable key store every call fails with kErrorUnavailable.
class TK_EXPORT SecureStorage {
public:
    explicit SecureStorage(BinaryMessenger &messenger);

    // The entry's text, or std::nullopt when there is no such entry.
    QCoro::Task<PlatformResult<std::optional<QString>>> read(const QString &key) const;
    // Creates the entry or replaces its text.
    QCoro::Task<PlatformStatus> write(const QString &key, const QString &value) const;
    // Deletes the entry; deleting an entry that does not exist succeeds.
    QCoro::Task<PlatformStatus> remove(const QString &key) const;

private:
    MethodChannel m_channel;
};

} // namespace tk
