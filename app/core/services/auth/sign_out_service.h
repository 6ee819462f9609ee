#pragma once

#include "core/providers/auth/session_provider.h"
#include "core/services/auth/member_sessions.h"
#include "core/services/http/http-interceptors/route_navigator.h"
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

// What a sign-out left behind.
struct SignOutReport {
    // The event this console ran could not be paused on the back end: it stays online there, as
    // this installation's, and its screen offers the pause after the next sign-in.
    bool eventLeftOnline = false;
};

// Signing out, by whichever road it comes (the menu, the login screen after a refused request, the
// authentication service dropping the member, a sign-in that does not go through): the member's
// session ends (MemberSessions), what this console runs for the member ends first, then the member
// is signed out. An event put online here is paused on the back end while the member's token
// still works, and its advertising and keep-alive stop, so that nothing of the member's session
// goes on under the next member's token.
//
// One sign-out at a time: one asked for while another runs waits for that one and shares its
// outcome. So a refused request during the pause (which opens the login screen, whose own
// sign-out then joins this one) sends no second pause. A sign-in waits until the sign-out in
// progress is over (MemberSessions::settled), so that it never ends the next member's session.
//
// When the authentication service reports the member signed out without being asked (it no
// longer accepts the user), the token is gone: the session ends, the event's advertising and
// keep-alive stop without a word to the back end, the HTTP client drops the member's bearer
// header, and the login screen opens (whose sign-out carries the end through).
class SignOutService : public QObject {
    Q_OBJECT
public:
    SignOutService(std::shared_ptr<HttpService> http, std::shared_ptr<tk::FirebaseAuth> firebaseAuth,
                   std::shared_ptr<MemberSessions> sessions = nullptr,
                   std::shared_ptr<RouteNavigator> navigator = nullptr);
    ~SignOutService() override;

    // The network service, once it exists (it comes into being at the first start or pause press).
    void attach(const std::shared_ptr<QrvNetworkService> &network);

    // A member is signed in (the sign-in went through, or the start found the member signed in):
    // the session in force, begun now if there is none.
    std::shared_ptr<MemberSession> beginSession();
    const std::shared_ptr<MemberSessions> &sessions() const { return m_sessions; }

    // Ends the member's session: this console's event first, then `signOut`, whose failure it
    // passes on. When `signOut` fails the member is still signed in and the session goes on,
    // unless its end had been decided before (a refused session): that one ends all the same. A
    // call while a sign-out runs waits for it instead, and ends as it ends.
    QCoro::Task<SignOutReport> signOut(std::function<QCoro::Task<>()> signOut);
    // Signs the member out of the authentication service alone. With `keepSession` the session
    // goes on with the token it last sent (a suspended member's readmission request); otherwise
    // it ends with it, so that nothing of it, not its token either, reaches the next sign-in.
    QCoro::Task<> signOutOfTheServiceOnly(bool keepSession);

private:
    struct Run {
        bool finished = false;
        std::exception_ptr failure;
        SignOutReport report;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct Join;

    void _onAuthState(const std::optional<tk::FirebaseUser> &user);
    QCoro::Task<> _signedOutByTheService(std::shared_ptr<MemberSession> session);

    std::shared_ptr<HttpService> m_http;
    std::shared_ptr<tk::FirebaseAuth> m_firebaseAuth;
    std::shared_ptr<MemberSessions> m_sessions;
    std::shared_ptr<RouteNavigator> m_navigator;
    std::weak_ptr<QrvNetworkService> m_network;
    std::shared_ptr<Run> m_running;
};

// The one sign-out owner, for the whole run.
inline const auto signOutServiceProvider = tk::Provider<std::shared_ptr<SignOutService>>([](tk::Ref &ref) {
    return std::make_shared<SignOutService>(ref.watch(httpServiceProvider), ref.watch(firebaseAuthProvider),
                                            ref.watch(sessionProvider)->sessions(), ref.read(routeNavigatorProvider));
});
