#include "core/services/auth/sign_out_service.h"

#include "core/mesh/services/quorvin_network_service.h"

#include <tk/platform/firebase_auth.h>

#include <QCoreApplication>
#include <QPointer>

struct SignOutService::Join {
    std::shared_ptr<Run> run;
    bool await_ready() const noexcept { return run->finished; }
    void await_suspend(std::coroutine_handle<> handle) { run->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

SignOutService::SignOutService(std::shared_ptr<HttpService> http, std::shared_ptr<tk::FirebaseAuth> firebaseAuth)
    : m_http(std::move(http)), m_firebaseAuth(std::move(firebaseAuth))
{
    if (m_firebaseAuth) {
        m_signedIn = m_firebaseAuth->cachedCurrentUser().has_value();
        m_firebaseAuth->authStateChanges(this, [this](const std::optional<tk::FirebaseUser> &user) { _onAuthState(user); });
    }
}

SignOutService::~SignOutService() = default;

void SignOutService::attach(const std::shared_ptr<QrvNetworkService> &network)
{
    m_network = network;
}

QCoro::Task<> SignOutService::signOut(std::function<QCoro::Task<>()> signOut)
{
    const std::shared_ptr<Run> running = m_running;
    if (running) {
        Join join{running}; // named: g++ 12 mishandles a temporary awaiter
        co_await join;
        if (running->failure)
            std::rethrow_exception(running->failure);
        co_return;
    }
    QPointer<SignOutService> self(this);
    auto run = std::make_shared<Run>();
    m_running = run;
    try {
        // While the member is still signed in: the pause goes out with the member's token.
        if (const std::shared_ptr<QrvNetworkService> network = m_network.lock())
            co_await network->endEventForSignOut(true);
        co_await signOut();
    } catch (...) {
        run->failure = std::current_exception();
    }
    run->finished = true;
    if (self && m_running == run)
        m_running.reset();
    // Those who joined go on from a fresh turn of the event loop, not from inside this one.
    for (const std::coroutine_handle<> waiter : std::exchange(run->waiters, {}))
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    if (run->failure)
        std::rethrow_exception(run->failure);
}

void SignOutService::_onAuthState(const std::optional<tk::FirebaseUser> &user)
{
    const bool wasSignedIn = std::exchange(m_signedIn, user.has_value());
    // A sign-out of this console's own makes no difference here: it has ended the event first
    // (or, out of the authentication service only, it comes when no event can run).
    if (!wasSignedIn || user || m_running)
        return;
    _signedOutByTheService();
}

QCoro::Task<> SignOutService::_signedOutByTheService()
{
    const std::shared_ptr<QrvNetworkService> network = m_network.lock();
    if (!network || !network->hasEvent())
        co_return;
    // The member's token must not go out again, not even for the pause.
    m_http->clearAuthorizationHeader();
    co_await network->endEventForSignOut(false);
}
