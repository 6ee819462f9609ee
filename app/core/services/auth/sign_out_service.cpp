#include "core/services/auth/sign_out_service.h"

#include "core/mesh/services/quorvin_network_service.h"

#include <tk/platform/firebase_auth.h>

#include <QCoreApplication>
#include <QPointer>
#include <QVariantMap>

namespace {

const QString kLoginRoute = QStringLiteral("/login_screen");

// The end of the network service's event, started now, if the service exists. The caller's frame
// holds no reference to the service while it waits: a service that goes meanwhile (the
// application quits) ends its waits, and a frame holding it would keep it, waiting for ever.
std::optional<QCoro::Task<QrvNetworkService::SignOutEnd>> endEvent(const std::weak_ptr<QrvNetworkService> &network,
                                                                   bool pauseOnBackEnd)
{
    if (const std::shared_ptr<QrvNetworkService> service = network.lock())
        return service->endEventForSignOut(pauseOnBackEnd);
    return std::nullopt;
}

} // namespace

struct SignOutService::Join {
    std::shared_ptr<Run> run;
    bool await_ready() const noexcept { return run->finished; }
    void await_suspend(std::coroutine_handle<> handle) { run->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

SignOutService::SignOutService(std::shared_ptr<HttpService> http, std::shared_ptr<tk::FirebaseAuth> firebaseAuth,
                               std::shared_ptr<MemberSessions> sessions, std::shared_ptr<RouteNavigator> navigator)
    : m_http(std::move(http)), m_firebaseAuth(std::move(firebaseAuth)),
      m_sessions(sessions ? std::move(sessions) : std::make_shared<MemberSessions>()), m_navigator(std::move(navigator))
{
    if (m_firebaseAuth)
        m_firebaseAuth->authStateChanges(this,
                                         [this](const std::optional<tk::FirebaseUser> &user) { _onAuthState(user); });
}

SignOutService::~SignOutService() = default;

void SignOutService::attach(const std::shared_ptr<QrvNetworkService> &network)
{
    m_network = network;
}

std::shared_ptr<MemberSession> SignOutService::beginSession()
{
    return m_sessions->begin();
}

QCoro::Task<SignOutReport> SignOutService::signOut(std::function<QCoro::Task<>()> signOut)
{
    const std::shared_ptr<Run> running = m_running;
    if (running) {
        Join join{running}; // named: g++ 12 mishandles a temporary awaiter
        co_await join;
        if (running->failure)
            std::rethrow_exception(running->failure);
        const SignOutReport report = running->report;
        co_return report;
    }
    QPointer<SignOutService> self(this);
    auto run = std::make_shared<Run>();
    m_running = run;
    const std::shared_ptr<MemberSessions> sessions = m_sessions;
    const std::shared_ptr<MemberSession> session = sessions->current();
    // A session whose end was decided before (the back end refused it, the authentication service
    // dropped the member) is over whatever the steps below say.
    const bool decided = session && !session->isActive();
    sessions->beginEnd(session);
    try {
        // While the member is still signed in: the pause goes out with the member's token.
        if (std::optional<QCoro::Task<QrvNetworkService::SignOutEnd>> ending = endEvent(m_network, true)) {
            const QrvNetworkService::SignOutEnd end = co_await std::move(*ending);
            run->report.eventLeftOnline = end == QrvNetworkService::SignOutEnd::pauseRefused;
        }
        co_await signOut();
    } catch (...) {
        run->failure = std::current_exception();
    }
    if (session) {
        // Still signed in: the session goes on, unless its end was decided meanwhile (a request
        // refused during the pause) or its member had left the authentication service already.
        const bool over = decided || session->wasRefused() || session->isSignedOutOfTheService();
        if (run->failure && !over)
            sessions->resume(session);
        else
            sessions->finish(session);
    }
    run->finished = true;
    if (self && m_running == run)
        m_running.reset();
    // Those who joined go on from a fresh turn of the event loop, not from inside this one.
    for (const std::coroutine_handle<> waiter : std::exchange(run->waiters, {}))
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    if (run->failure)
        std::rethrow_exception(run->failure);
    const SignOutReport report = run->report;
    co_return report;
}

QCoro::Task<> SignOutService::signOutOfTheServiceOnly(bool keepSession)
{
    const std::shared_ptr<tk::FirebaseAuth> auth = m_firebaseAuth;
    const std::shared_ptr<MemberSessions> sessions = m_sessions;
    const std::shared_ptr<MemberSession> session = sessions->current();
    // Marked first: the authentication service's report of the sign-out is then no surprise.
    if (keepSession)
        sessions->markSignedOutOfTheService(session);
    else
        sessions->beginEnd(session);
    if (auth)
        co_await auth->signOut();
    if (!keepSession)
        sessions->finish(session);
}

void SignOutService::_onAuthState(const std::optional<tk::FirebaseUser> &user)
{
    const std::shared_ptr<MemberSession> session = m_sessions->current();
    if (user) {
        // Signed in by whatever road: the member is in a session from here on.
        if (!session)
            m_sessions->begin();
        return;
    }
    // A sign-out of this console's own makes no difference here: it has decided the session's
    // end first (or keeps the session for a suspended member's readmission request).
    if (!session || !session->isActive() || session->isSignedOutOfTheService() || m_running)
        return;
    _signedOutByTheService(session);
}

QCoro::Task<> SignOutService::_signedOutByTheService(std::shared_ptr<MemberSession> session)
{
    const std::shared_ptr<MemberSessions> sessions = m_sessions;
    const std::shared_ptr<HttpService> http = m_http;
    const std::shared_ptr<RouteNavigator> navigator = m_navigator;
    const std::weak_ptr<QrvNetworkService> weakNetwork = m_network;
    sessions->refuse(session);
    // The member's token must not go out again, not even for the pause.
    if (http)
        http->clearAuthorizationHeader();
    // The member is to sign in again; the login screen's sign-out carries the end through.
    if (navigator && !navigator->currentRouteName().contains(kLoginRoute))
        navigator->pushNamed(kLoginRoute, QVariantMap{{QStringLiteral("interceptorLogout"), true}});
    else
        sessions->finish(session);
    if (std::optional<QCoro::Task<QrvNetworkService::SignOutEnd>> ending = endEvent(weakNetwork, false))
        co_await std::move(*ending);
}
