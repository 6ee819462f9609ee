#pragma once

#include "core/providers/auth/session_provider.h"
#include "core/services/http/http_service_provider.h"

#include <tk/state.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QObject>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QrvNetworkService;

namespace tk {
class FirebaseAuth;
struct FirebaseUser;
}

// Signing out, by whichever road it comes (the menu, the login screen after a refused request):
// what this console runs for the signed-in staff member ends first, then the member is signed
// out. An event put online here is paused on the back end while the member's token still works,
// and its advertising and keep-alive stop, so that nothing of the member's session goes on
// under the next member's token.
//
// One sign-out at a time: one asked for while another runs waits for that one and shares its
// outcome. So a refused request during the pause (which opens the login screen, whose own
// sign-out then joins this one) sends no second pause.
//
// When the authentication bridge reports the member signed out without being asked (the
// service no longer accepts the user), the token is gone: the event's advertising and keep-alive
// stop without a word to the back end, and the HTTP client drops the member's bearer header, so
// that the next request meets the usual reaction to a refused session.
class SignOutService : public QObject {
    Q_OBJECT
public:
    SignOutService(std::shared_ptr<HttpService> http, std::shared_ptr<tk::FirebaseAuth> firebaseAuth);
    ~SignOutService() override;

    // The network service, once it exists (it comes into being at the first start or pause press).
    void attach(const std::shared_ptr<QrvNetworkService> &network);

    // Ends this console's event, then runs `signOut` and passes on its failure. A call while a
    // sign-out runs waits for it instead, and ends as it ends.
    QCoro::Task<> signOut(std::function<QCoro::Task<>()> signOut);

private:
    struct Run {
        bool finished = false;
        std::exception_ptr failure;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct Join;

    void _onAuthState(const std::optional<tk::FirebaseUser> &user);
    QCoro::Task<> _signedOutByTheService();

    std::shared_ptr<HttpService> m_http;
    std::shared_ptr<tk::FirebaseAuth> m_firebaseAuth;
    std::weak_ptr<QrvNetworkService> m_network;
    std::shared_ptr<Run> m_running;
    bool m_signedIn = false;
};

// The one sign-out owner, for the whole run.
inline const auto signOutServiceProvider = tk::Provider<std::shared_ptr<SignOutService>>([](tk::Ref &ref) {
    return std::make_shared<SignOutService>(ref.watch(httpServiceProvider), ref.watch(firebaseAuthProvider));
});
