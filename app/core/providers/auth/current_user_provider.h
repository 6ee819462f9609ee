#pragma once

#include "core/providers/auth/session_provider.h"
#include "core/services/http/http_service_provider.h"

#include <tk/state.h>

#include "core/models/current_user_model.h"
#include "core/services/http/http_service.h"
#include "core/services/storage/session_service.h"

#include <tk/state/state_notifier.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Holds the signed-in staff member's profile: none until a load succeeds, none again after
// destroy(). Every publication notifies, also of the same profile again.
class CurrentUserNotifier : public tk::StateNotifier<std::optional<CurrentUser>>,
                            public std::enable_shared_from_this<CurrentUserNotifier> {
public:
    // Create with std::make_shared: a load in flight keeps its holder alive.
    CurrentUserNotifier(std::shared_ptr<SessionService> session, std::shared_ptr<HttpService> http);

    // Loads "/v1/profile/me" when somebody is signed in and publishes the profile. A 401 runs
    // destroy(); any other HTTP failure publishes the kept profile again; both then rethrow.
    // Other failures (the token query, a profile the parser refuses) are rethrown with nothing
    // changed.
    QCoro::Task<> loadCurrentUser();
    // Clears the stored session token, then publishes none; a key store that cannot be reached
    // is logged and none is published all the same. `user` is kept.
    QCoro::Task<> destroy();

    std::shared_ptr<SessionService> session;
    std::shared_ptr<HttpService> http;
    // The profile of the last successful load.
    std::optional<CurrentUser> user;
};

// Lives as long as the root scope; a rebuild of the session or the HTTP client rebuilds it empty.
inline const auto currentUserProvider = tk::StateNotifierProvider<CurrentUserNotifier>([](tk::Ref &ref) {
    return std::make_shared<CurrentUserNotifier>(ref.watch(sessionProvider), ref.watch(httpServiceProvider));
});
