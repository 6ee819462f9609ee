/*
 * Adapts the platform's Firebase authentication and secure storage to IdTokenSource and KeyStore:
 * each adapter holds its platform object by shared pointer, forwards the call, and turns a
 * platform error into a SessionSourceError that carries the error's code.
 */
#include "core/services/storage/platform_session_sources.h"

#include <tk/platform/firebase_auth.h>
#include <tk/platform/secure_storage.h>

// The message reads "code: message", and the code is also kept on its own in _code.
SessionSourceError::SessionSourceError(QString code, const QString &message)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), _code(std::move(code))
{
}

FirebaseIdTokenSource::FirebaseIdTokenSource(std::shared_ptr<tk::FirebaseAuth> auth) : _auth(std::move(auth)) {}

bool FirebaseIdTokenSource::hasCurrentUser() const
{
    // Until the bridge has reported its state, ask it: getIdToken answers nothing without a user.
    return _auth && (!_auth->isStateKnown() || _auth->cachedCurrentUser().has_value());
}

QCoro::Task<std::optional<QString>> FirebaseIdTokenSource::currentUserIdToken()
{
    // Copied into the frame, so the auth object stays alive across the await.
    std::shared_ptr<tk::FirebaseAuth> auth = _auth;
    if (!auth)
        co_return std::nullopt;
    tk::FirebaseResult<std::optional<QString>> token = co_await auth->getIdToken();
    if (!token.ok())
        throw SessionSourceError(token.error().code, token.error().message);
    co_return token.value();
}

SecureStorageKeyStore::SecureStorageKeyStore(std::shared_ptr<tk::SecureStorage> storage) : _storage(std::move(storage)) {}

QCoro::Task<> SecureStorageKeyStore::deleteEntry(QString key)
{
    std::shared_ptr<tk::SecureStorage> storage = _storage;
    // A missing store fails with code "unavailable", whereas a missing auth object answers no
    // token.
    if (!storage)
        throw SessionSourceError(QStringLiteral("unavailable"), QStringLiteral("no key store"));
    const tk::PlatformStatus status = co_await storage->remove(key);
    if (!status.ok())
        throw SessionSourceError(status.error().code, status.error().message);
}
