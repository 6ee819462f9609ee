#pragma once

#include "core/providers/auth/current_user_provider.h"
#include "core/providers/auth/login_state_provider.h"
#include "core/providers/auth/session_provider.h"
#include "core/services/http/http_service_provider.h"

#include <tk/state.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <memory>
#include <optional>

namespace tk {
class FirebaseAuth;
}

enum class AuthResponseCode { success, errorGeneric, errorTooManyAttempts, errorInvalidCode };

struct LoginUsingCodeResponse {
    std::optional<QString> authToken; // the custom token of the authentication service
    AuthResponseCode code = AuthResponseCode::errorGeneric;
};

class AuthService {
public:
    AuthService(std::shared_ptr<HttpService> http, std::shared_ptr<SessionService> session,
                std::shared_ptr<CurrentUserNotifier> currentUserNotifier, std::shared_ptr<tk::FirebaseAuth> firebaseAuth);

    // Exchanges phone number and code for a custom token. Never fails: every failure is a code.
    QCoro::Task<LoginUsingCodeResponse> loginUsingCode(QString prefix, QString phoneNumber, QString code);
    // Signs out of the authentication service, deletes the stored session token, publishes no
    // profile and drops the client's bearer header. Neither navigates nor clears the box. Throws
    // std::runtime_error, with nothing else changed, when the authentication service does not
    // sign out.
    QCoro::Task<> logout();

    std::shared_ptr<HttpService> http;
    std::shared_ptr<SessionService> session;
    std::shared_ptr<CurrentUserNotifier> currentUserNotifier;
    std::shared_ptr<tk::FirebaseAuth> firebaseAuth; // null without an engine
};

// Rebuilt whenever the login state holder is.
inline const auto authenticationServiceProvider = tk::Provider<std::shared_ptr<AuthService>>::autoDispose([](tk::Ref &ref) {
    ref.watch(loginStateProvider.notifier());
    return std::make_shared<AuthService>(ref.watch(httpServiceProvider), ref.watch(sessionProvider),
                                         ref.watch(currentUserProvider.notifier()), ref.watch(firebaseAuthProvider));
});
