#pragma once

#include "tk/export.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tk {

// The platform key store as native code reaches it (the authentication bridge keeps its user
// there). The secure-storage plugin's library serves it, so the key store and everything it
// brings (the session bus, the secret service's client) are loaded only when first used.
class TK_EXPORT KeyStore {
public:
    enum class Status {
        Ok,
        NotFound, // reading or deleting an entry that does not exist
        Failed,   // any other failure, errorString says which
    };
    struct Answer {
        Status status = Status::Failed;
        QString errorString;
        QByteArray data; // what a read found
    };
    using Done = std::function<void(Answer)>;

    // Each operation answers once, on the event loop.
    virtual void read(const QString &service, const QString &key, Done done) = 0;
    virtual void write(const QString &service, const QString &key, const QByteArray &data, Done done) = 0;
    virtual void remove(const QString &service, const QString &key, Done done) = 0;

    // The platform's key store, its library loaded on the first call; null (with a warning) when
    // that library cannot be loaded.
    static KeyStore *platform();

protected:
    ~KeyStore() = default;
};

// The entry that the secure-storage plugin's library exports for KeyStore::platform().
inline constexpr char kPlatformKeyStoreEntry[] = "tk_platform_key_store";

} // namespace tk
