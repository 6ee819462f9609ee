#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// Where the signed-in user's ID token comes from (the authentication bridge).
class IdTokenSource {
public:
    virtual ~IdTokenSource() = default;
    // True when a user is signed in to the authentication service (no network involved).
    virtual bool hasCurrentUser() const = 0;
    // The current user's ID token, renewed first when it has expired; nothing when no user is
    // signed in. Fails when a token cannot be produced (for instance when renewal fails).
    virtual QCoro::Task<std::optional<QString>> currentUserIdToken() = 0;
};
