/*
 * Runs the start steps once and makes callers wait until they end. startIfPossible() moves from
 * Idle to Starting when prepare() agrees and launches start(). When start() ends, it sets Started,
 * calls started() and releases m_startWaiters with true. ensureStarted() parks held queries until
 * firstFrameDrawn(), then behind the start; close() releases both lists with false, which waiters
 * report as app-deleted.
 */
#include "firebase_auth_start_gate.h"

using namespace tk;
using namespace firebase_auth_bridge;

FirebaseAuthStartGate::FirebaseAuthStartGate(Steps steps) : m_steps(std::move(steps)) {}

FirebaseAuthStartGate::~FirebaseAuthStartGate() { close(); }

void FirebaseAuthStartGate::close()
{
    m_closing.cancel();
    for (auto &waiter : std::exchange(m_firstFrameWaiters, {}))
        waiter.complete(false);
    for (auto &waiter : std::exchange(m_startWaiters, {}))
        waiter.complete(false);
}

void FirebaseAuthStartGate::firstFrameDrawn()
{
    m_heldForFirstFrame = false;
    for (auto &waiter : std::exchange(m_firstFrameWaiters, {}))
        waiter.complete(true);
}

bool FirebaseAuthStartGate::startIfPossible()
{
    // Starting or Started counts as begun, so a second call does not run the steps again.
    if (m_phase != Phase::Idle)
        return true;
    if (!m_steps.prepare())
        return false;
    m_phase = Phase::Starting;
    // The task is not awaited here; its end reaches callers through m_startWaiters.
    start();
    return true;
}

QCoro::Task<> FirebaseAuthStartGate::start()
{
    const CancellationToken closing = m_closing;
    QCoro::Task<> running = m_steps.run();
    co_await running;
    if (closing.isCancelled())
        co_return;
    m_phase = Phase::Started;
    m_steps.started();
    for (auto &waiter : std::exchange(m_startWaiters, {}))
        waiter.complete(true);
}

QCoro::Task<Failure> FirebaseAuthStartGate::ensureStarted(Need need)
{
    if (m_phase == Phase::Started)
        co_return std::nullopt;
    const CancellationToken closing = m_closing;
    if (need == Need::Query && m_heldForFirstFrame && m_phase == Phase::Idle) {
        Completer<bool> drawn;
        m_firstFrameWaiters.push_back(drawn);
        if (!co_await drawn || closing.isCancelled())
            co_return appDeleted();
        // Another caller may have finished the start while this one waited for the frame.
        if (m_phase == Phase::Started)
            co_return std::nullopt;
    }
    // With no app the phase stays Idle, so a later call tries prepare() again.
    if (!startIfPossible())
        co_return authError(firebase_core::kNoApp, QStringLiteral("The default app has not been initialised"));
    if (m_phase == Phase::Started)
        co_return std::nullopt;
    Completer<bool> ready;
    m_startWaiters.push_back(ready);
    const bool started = co_await ready;
    if (!started || closing.isCancelled())
        co_return appDeleted();
    co_return std::nullopt;
}
