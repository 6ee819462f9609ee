#pragma once

#include "core/services/auth/member_sessions.h"
#include "core/services/storage/id_token_source.h"
#include "core/services/storage/key_store.h"

#include <memory>
#include <optional>

// The bearer token of the signed-in user, and the deletion of the key-store entry "session_token"
// at sign-out. The console itself never writes that entry; sign-out deletes it all the same, so
// that no value under that name outlives a session.
class SessionService {
public:
    static constexpr const char *kSessionTokenKey = "session_token";

    SessionService(std::shared_ptr<IdTokenSource> tokens, std::shared_ptr<KeyStore> secureStorage,
                   std::shared_ptr<MemberSessions> sessions = nullptr);
    virtual ~SessionService() = default;

    // The members' sessions (never null).
    const std::shared_ptr<MemberSessions> &sessions() const { return _sessions; }
    // The session a request made now belongs to: the one in force, or, when there is none and a
    // member is signed in to the authentication service, a new one for that member. Null while
    // nobody is signed in.
    std::shared_ptr<MemberSession> sessionForRequest();

    // The ID token of the user signed in to the authentication service, renewed when it has
    // expired; nothing (and no request at all) when nobody is signed in.
    virtual QCoro::Task<std::optional<QString>> getSessionToken();
    // Deletes "session_token" from the key store; a missing entry is no error.
    virtual QCoro::Task<> clearSessionToken();

private:
    std::shared_ptr<IdTokenSource> _tokens;
    std::shared_ptr<KeyStore> secureStorage;
    std::shared_ptr<MemberSessions> _sessions;
};
