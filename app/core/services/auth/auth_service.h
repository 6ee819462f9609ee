#pragma once

#include "core/providers/auth/current_user_provider.h"
#include "core/providers/auth/login_state_provider.h"
#include "core/providers/auth/session_provider.h"
#include "core/services/auth/sign_out_service.h"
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
                std::shared_ptr<CurrentUserNotifier> currentUserNotifier, std::shared_ptr<tk::FirebaseAuth> firebaseAuth,
                std::shared_ptr<SignOutService> signOuts = nullptr);

    // Exchanges phone number and code for a custom token. Never fails: every failure is a code.
    QCoro::Task<LoginUsingCodeResponse> loginUsingCode(QString prefix, QString phoneNumber, QString code);
    // Ends the member's session and the event this console runs (paused on the back end while the
    // member's token still works, its advertising stopped), then signs out of the authentication
    // service, deletes the stored session token, publishes no profile and drops the client's bearer
    // header. Neither navigates nor clears the box. Throws std::runtime_error when the
    // authentication service does not sign out: the event has ended then, nothing else has changed.
    // A call while a sign-out runs waits for that one (see SignOutService). Tells whether the event
    // was left online on the back end (its pause refused).
    QCoro::Task<SignOutReport> logout();

    std::shared_ptr<HttpService> http;
    std::shared_ptr<SessionService> session;
    std::shared_ptr<CurrentUserNotifier> currentUserNotifier;
    std::shared_ptr<tk::FirebaseAuth> firebaseAuth; // null without an engine
    std::shared_ptr<SignOutService> signOuts;       // null: nothing else to end first
};

// Rebuilt whenever the login state holder is.
inline const auto authenticationServiceProvider = tk::Provider<std::shared_ptr<AuthService>>::autoDispose([](tk::Ref &ref) {
    ref.watch(loginStateProvider.notifier());
    return std::make_shared<AuthService>(ref.watch(httpServiceProvider), ref.watch(sessionProvider),
                                         ref.watch(currentUserProvider.notifier()), ref.watch(firebaseAuthProvider),
                                         ref.watch(signOutServiceProvider));
});
