#pragma once

#include "core/services/auth/member_sessions.h"
#include "core/services/http/http-interceptors/route_navigator.h"
#include "core/services/http/http_interceptor.h"

#include <memory>

// Sends the user to the login screen when the back end refuses the session (401) and to the
// readmission screen when it reports the account suspended (403 "ACCOUNT_SUSPENDED"). The
// failure still reaches the caller unchanged.
//
// A refused session ends here: its work stops and its dialogs close before the login screen opens
// (whose sign-out then carries the end through). An answer to a request of a session that is no
// longer the one in force moves nobody: it speaks of a member who has gone.
class AuthInterceptor : public HttpInterceptor {
public:
    static constexpr const char *kLoginRoute = "/login_screen";
    static constexpr const char *kReadmissionRoute = "/readmission_user_screen";

    explicit AuthInterceptor(std::shared_ptr<RouteNavigator> navigator,
                             std::shared_ptr<MemberSessions> sessions = nullptr);

    void onError(const HttpFailure &failure) override;

private:
    std::shared_ptr<RouteNavigator> _navigator;
    std::shared_ptr<MemberSessions> _sessions;
};
