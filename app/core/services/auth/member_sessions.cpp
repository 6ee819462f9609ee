#include "core/services/auth/member_sessions.h"

#include "core/services/http/http-interceptors/route_navigator.h"

void MemberSession::whenEnding(QObject *context, std::function<void()> onEnd) const
{
    tk::CancellationToken token = m_ending;
    const int id = token.onCancel([guard = QPointer<QObject>(context), onEnd = std::move(onEnd)] {
        if (guard)
            onEnd();
    });
    // A context that goes first takes its callback along: a long session opens many screens.
    QObject::connect(context, &QObject::destroyed, [token, id]() mutable { token.removeCallback(id); });
}

struct MemberSessions::Settled {
    MemberSessions *owner;
    bool await_ready() const noexcept { return !owner->isEnding(); }
    void await_suspend(std::coroutine_handle<> handle) { owner->m_settledWaiters.push_back(handle); }
    void await_resume() const noexcept {}
};

MemberSessions::MemberSessions(std::shared_ptr<RouteNavigator> navigator) : m_navigator(std::move(navigator)) {}

MemberSessions::~MemberSessions()
{
    m_alive.reset();
    // Those who wait see this object gone and go no further.
    for (const std::coroutine_handle<> waiter : std::exchange(m_settledWaiters, {}))
        waiter.resume();
}

std::shared_ptr<MemberSession> MemberSessions::begin()
{
    if (m_current && m_current->isActive())
        return m_current;
    if (m_current)
        finish(m_current);
    m_current = std::shared_ptr<MemberSession>(new MemberSession(++m_serials));
    return m_current;
}

bool MemberSessions::beginEnd(const std::shared_ptr<MemberSession> &session)
{
    if (!session || session != m_current || !session->isActive())
        return false;
    session->m_stage = MemberSession::Stage::ending;
    emit sessionEnding(session->serial());
    // Its work stops first (a start waiting on a dialog ends when the dialog closes, and must find
    // the screen retired by then), then its dialogs close.
    session->m_ending.cancel();
    if (m_navigator)
        m_navigator->closeDialogs();
    return true;
}

void MemberSessions::refuse(const std::shared_ptr<MemberSession> &session)
{
    if (!session || session != m_current || session->hasEnded())
        return;
    session->m_refused = true;
    beginEnd(session);
}

void MemberSessions::resume(const std::shared_ptr<MemberSession> &session)
{
    if (!session || session != m_current || session->stage() != MemberSession::Stage::ending || session->wasRefused())
        return;
    session->m_stage = MemberSession::Stage::active;
    session->m_ending = tk::CancellationToken();
    _resumeSettled();
}

void MemberSessions::finish(const std::shared_ptr<MemberSession> &ending)
{
    const std::shared_ptr<MemberSession> session = ending; // `ending` may be m_current itself
    if (!session || session->hasEnded())
        return;
    session->m_stage = MemberSession::Stage::ended;
    session->m_ending.cancel(); // it may never have been ending (a session ended at once)
    if (session == m_current)
        m_current.reset();
    emit sessionEnded(session->serial());
    _resumeSettled();
}

void MemberSessions::markSignedOutOfTheService(const std::shared_ptr<MemberSession> &session)
{
    if (session)
        session->m_signedOutOfTheService = true;
}

QCoro::Task<bool> MemberSessions::settled()
{
    const std::weak_ptr<int> alive = m_alive;
    while (!alive.expired() && isEnding()) {
        Settled settled{this}; // named: g++ 12 mishandles a temporary awaiter
        co_await settled;
    }
    co_return !alive.expired();
}

void MemberSessions::_resumeSettled()
{
    if (m_settledWaiters.empty())
        return;
    // From a fresh turn of the event loop, not from inside the end's own call chain. The waiters
    // stay listed until then, so that this object's end still resumes them if it comes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isEnding())
                return; // ending again: they wait on
            for (const std::coroutine_handle<> waiter : std::exchange(m_settledWaiters, {}))
                waiter.resume();
        },
        Qt::QueuedConnection);
}
