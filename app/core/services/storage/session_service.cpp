/*
 * Hands out the member session and the signed-in user's ID token, and deletes the stored session
 * entry. Each method first checks that its source exists, so a service built with null sources
 * answers with nothing instead of failing.
 */
#include "core/services/storage/session_service.h"

SessionService::SessionService(std::shared_ptr<IdTokenSource> tokens, std::shared_ptr<KeyStore> secureStorage,
                               std::shared_ptr<MemberSessions> sessions)
    : _tokens(std::move(tokens)), secureStorage(std::move(secureStorage)),
      _sessions(sessions ? std::move(sessions) : std::make_shared<MemberSessions>())
{
}

std::shared_ptr<MemberSession> SessionService::sessionForRequest()
{
    // A session already in force wins, even when nobody is signed in any more; a new one is begun
    // only for a signed-in user.
    if (std::shared_ptr<MemberSession> inForce = _sessions->current())
        return inForce;
    if (_tokens && _tokens->hasCurrentUser())
        return _sessions->begin();
    return nullptr;
}

QCoro::Task<std::optional<QString>> SessionService::getSessionToken()
{
    // Keep the source alive across the wait even if this service goes away meanwhile.
    std::shared_ptr<IdTokenSource> tokens = _tokens;
    if (!tokens || !tokens->hasCurrentUser())
        co_return std::nullopt;
    co_return co_await tokens->currentUserIdToken();
}

QCoro::Task<> SessionService::clearSessionToken()
{
    std::shared_ptr<KeyStore> store = secureStorage;
    if (!store)
        co_return;
    co_await store->deleteEntry(QString::fromLatin1(kSessionTokenKey));
}
