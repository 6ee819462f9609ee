#pragma once

// moc cannot parse the C++20 headers that the coroutine library brings in; it needs none of them.
#ifndef Q_MOC_RUN
#include <tk/cancellation.h>
#include <tk/completer.h>

#include <QCoro/QCoroTask>
#endif

#include "firebase_auth_shared.h"

#include <functional>
#include <vector>

// Holds the bridge's calls until its start, the restore of the user that an earlier run kept, has
// ended, so that nobody is told "nobody is signed in" while that user is still being restored.
// The start begins with the first call that needs the user, or when the owner asks for it.
//
// Held for the first frame as well, a query (the current user, its ID token) waits for that frame
// before it starts anything; an action (sign-in, sign-out) starts at once.
class FirebaseAuthStartGate {
public:
    enum class Need { Query, Action };
    struct Steps {
        // Takes what the start needs; false while it cannot begin (no app yet).
        std::function<bool()> prepare;
        // The start itself.
        std::function<QCoro::Task<>()> run;
        // Once it has ended, before the calls held go on.
        std::function<void()> started;
    };

    explicit FirebaseAuthStartGate(Steps steps);
    ~FirebaseAuthStartGate();
    FirebaseAuthStartGate(const FirebaseAuthStartGate &) = delete;
    FirebaseAuthStartGate &operator=(const FirebaseAuthStartGate &) = delete;

    bool hasBegun() const { return m_phase != Phase::Idle; }
    bool hasStarted() const { return m_phase == Phase::Started; }

    // Until firstFrameDrawn(), queries wait and nothing but an action begins the start.
    void holdForFirstFrame() { m_heldForFirstFrame = true; }
    bool isHeldForFirstFrame() const { return m_heldForFirstFrame; }
    void firstFrameDrawn();

    // Begins the start unless it has begun; false when it cannot begin yet.
    bool startIfPossible();
    // Completes with std::nullopt once the start has ended; with "no-app" when it cannot begin.
    QCoro::Task<firebase_auth_bridge::Failure> ensureStarted(Need need);

    // Ends every wait at once, with "app-deleted".
    void close();

private:
    enum class Phase { Idle, Starting, Started };

    QCoro::Task<> start();

    Steps m_steps;
    Phase m_phase = Phase::Idle;
    bool m_heldForFirstFrame = false;
    std::vector<tk::Completer<bool>> m_firstFrameWaiters;
    std::vector<tk::Completer<bool>> m_startWaiters;
    tk::CancellationToken m_closing;
};
