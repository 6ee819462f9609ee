#pragma once

#include "core/services/http/http-interceptors/route_navigator.h"
#include "core/services/http/http_interceptor.h"

#include <memory>

// Sends the user to the login screen when the back end refuses the session (401) and to the
// readmission screen when it reports the account suspended (403 "ACCOUNT_SUSPENDED"). The
// failure still reaches the caller unchanged.
class AuthInterceptor : public HttpInterceptor {
public:
    static constexpr const char *kLoginRoute = "/login_screen";
    static constexpr const char *kReadmissionRoute = "/readmission_user_screen";

    explicit AuthInterceptor(std::shared_ptr<RouteNavigator> navigator);

    void onError(const HttpFailure &failure) override;

private:
    std::shared_ptr<RouteNavigator> _navigator;
};
