#pragma once

#include "core/services/storage/id_token_source.h"
#include "core/services/storage/key_store.h"

#include <memory>

namespace tk {
class FirebaseAuth;
class SecureStorage;
} // namespace tk

// The session's sources over the platform clients: the authentication bridge's ID token and the
// key store's delete.
class FirebaseIdTokenSource : public IdTokenSource {
public:
    explicit FirebaseIdTokenSource(std::shared_ptr<tk::FirebaseAuth> auth);
    bool hasCurrentUser() const override;
    QCoro::Task<std::optional<QString>> currentUserIdToken() override;

private:
    std::shared_ptr<tk::FirebaseAuth> _auth;
};

class SecureStorageKeyStore : public KeyStore {
public:
    explicit SecureStorageKeyStore(std::shared_ptr<tk::SecureStorage> storage);
    QCoro::Task<> deleteEntry(QString key) override;

private:
    std::shared_ptr<tk::SecureStorage> _storage;
};

// How a token query or a key-store delete fails: the platform's code and message (never a token).
class SessionSourceError : public std::runtime_error {
public:
    SessionSourceError(QString code, const QString &message);
    const QString &code() const { return _code; }

private:
    QString _code;
};
