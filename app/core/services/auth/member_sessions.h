#pragma once

#include <tk/cancellation.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

class RouteNavigator;

// One staff member's stay at this console: from the sign-in (or the start that finds the member
// signed in) to the sign-out, by whichever road the sign-out comes. What is started for the member
// (a screen's refresh, a dialog and the start that waits on it, a pause) belongs to the session
// and ends with it, even where its widget lives on under the login screen.
//
// A session is active, then ending (its end has been decided: its work stops, its dialogs close,
// and what the sign-out still sends for it goes out with its token), then ended (the member is
// signed out; none of its requests goes out any more).
class MemberSession {
public:
    enum class Stage { active, ending, ended };

    quint64 serial() const { return m_serial; }
    Stage stage() const { return m_stage; }
    bool isActive() const { return m_stage == Stage::active; }
    bool hasEnded() const { return m_stage == Stage::ended; }
    // Tripped as the session's end begins (at once for one that is ending or over).
    tk::CancellationToken endToken() const { return m_ending; }
    // Calls `onEnd` once, as the session's end begins (at once if it has begun), while `context`
    // lives.
    void whenEnding(QObject *context, std::function<void()> onEnd) const;

    // The member was signed out of the authentication service and the session goes on without
    // them, with the token it last sent: a suspended member's readmission request.
    bool isSignedOutOfTheService() const { return m_signedOutOfTheService; }

    // The back end refused the session, or the authentication service dropped the member: its end
    // is decided, and a sign-out that does not go through does not bring it back.
    bool wasRefused() const { return m_refused; }

private:
    friend class MemberSessions;
    explicit MemberSession(quint64 serial) : m_serial(serial) {}

    quint64 m_serial;
    Stage m_stage = Stage::active;
    tk::CancellationToken m_ending;
    bool m_signedOutOfTheService = false;
    bool m_refused = false;
};

// The one owner of the members' sessions: which session is in force, where one begins and where
// it ends. The sign-out (every road of it), the reaction to a refused session and a sign-in that
// does not go through all decide a session's end here; the work of a session follows it through
// MemberSession::whenEnding or its token, and the HTTP client sends no request of a session that
// has ended.
class MemberSessions : public QObject {
    Q_OBJECT
public:
    // `navigator` closes the dialogs open over the screens when a session's end begins; may be null.
    explicit MemberSessions(std::shared_ptr<RouteNavigator> navigator = nullptr);
    ~MemberSessions() override;

    // The session in force (active or ending), or null while nobody is in one.
    std::shared_ptr<MemberSession> current() const { return m_current; }
    // A member is signed in: the session in force if it is active, else a new one (a session still
    // ending is ended first: it is over once somebody signs in).
    std::shared_ptr<MemberSession> begin();
    // The end of `session` begins: its work stops and the dialogs open over the screens close.
    // False when it was not active (its end has begun already, or it is not the one in force).
    bool beginEnd(const std::shared_ptr<MemberSession> &session);
    // The back end refused `session` (or the authentication service dropped its member): its end
    // begins, if it has not already, and nothing resumes it (see MemberSession::wasRefused).
    void refuse(const std::shared_ptr<MemberSession> &session);
    // Its end was not carried through (the member is still signed in): the session is active again,
    // with a new token. What stopped at its end stays stopped.
    void resume(const std::shared_ptr<MemberSession> &session);
    // `session` has ended; the next request goes with no session.
    void finish(const std::shared_ptr<MemberSession> &session);
    // The member was signed out of the authentication service and `session` goes on without them
    // (see MemberSession::isSignedOutOfTheService).
    void markSignedOutOfTheService(const std::shared_ptr<MemberSession> &session);

    // Whether a session's end is in progress.
    bool isEnding() const { return m_current && m_current->stage() == MemberSession::Stage::ending; }
    // Resumes once no session is ending (at once when none is), from a fresh turn of the event
    // loop when it had to wait. False when this object went away meanwhile: the waiter must not
    // go on.
    QCoro::Task<bool> settled();

signals:
    void sessionEnding(quint64 serial);
    void sessionEnded(quint64 serial);

private:
    struct Settled;
    void _resumeSettled();

    std::shared_ptr<RouteNavigator> m_navigator;
    std::shared_ptr<MemberSession> m_current;
    quint64 m_serials = 0;
    std::vector<std::coroutine_handle<>> m_settledWaiters;
    // Expires with this object: a waiter resumed later leaves it alone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
