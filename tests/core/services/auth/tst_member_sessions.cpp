// The owner of the members' sessions on its own: a session's stages, what its end ends, and the
// wait of a sign-in for an end in progress.

#include "await_task.h"
#include "fake_navigator.h"

#include "core/services/auth/member_sessions.h"

#include <QCoreApplication>
#include <QtTest>

namespace {

// Runs `task`; `done` holds its result once it has ended.
QCoro::Task<> record(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> done)
{
    const bool value = co_await std::move(task);
    *done = value;
}

} // namespace

class TestMemberSessions : public QObject {
    Q_OBJECT

private slots:
    // Active, ending, ended: each stage once, in order, and only for the session in force.
    void stages()
    {
        MemberSessions sessions;
        QVERIFY(!sessions.current());
        const std::shared_ptr<MemberSession> first = sessions.begin();
        QCOMPARE(sessions.begin(), first); // a member signed in again: the same session
        QVERIFY(first->isActive());
        QVERIFY(sessions.beginEnd(first));
        QVERIFY(!sessions.beginEnd(first));
        QCOMPARE(first->stage(), MemberSession::Stage::ending);
        QCOMPARE(sessions.current(), first); // its last requests still go out
        QVERIFY(first->endToken().isCancelled());
        sessions.finish(first);
        QVERIFY(first->hasEnded());
        QVERIFY(!sessions.current());

        // A sign-in while one is ending ends it: it is over once somebody signs in.
        const std::shared_ptr<MemberSession> second = sessions.begin();
        QVERIFY(second != first && second->serial() > first->serial());
        QVERIFY(sessions.beginEnd(second));
        const std::shared_ptr<MemberSession> third = sessions.begin();
        QVERIFY(second->hasEnded());
        QVERIFY(third->isActive());
        // Ending a session that is not the one in force does nothing.
        QVERIFY(!sessions.beginEnd(second));
        QVERIFY(third->isActive());
    }

    // What waits on a session's end is called as the end begins (at once once it has), the dialogs
    // close then; a context that went first is not called. An end not carried through leaves the
    // session active with a fresh token.
    void endEndsItsWork()
    {
        auto navigator = std::make_shared<FakeNavigator>();
        MemberSessions sessions(navigator);
        const std::shared_ptr<MemberSession> session = sessions.begin();
        QObject screen;
        auto gone = std::make_unique<QObject>();
        int ended = 0;
        int goneCalled = 0;
        session->whenEnding(&screen, [&] { ++ended; });
        session->whenEnding(gone.get(), [&] { ++goneCalled; });
        gone.reset();
        QVERIFY(sessions.beginEnd(session));
        QCOMPARE(ended, 1);
        QCOMPARE(goneCalled, 0);
        QCOMPARE(navigator->dialogsClosed, 1);
        session->whenEnding(&screen, [&] { ++ended; });
        QCOMPARE(ended, 2);

        sessions.resume(session);
        QVERIFY(session->isActive());
        QVERIFY(!session->endToken().isCancelled());
        QCOMPARE(sessions.current(), session);
    }

    // settled() answers at once while nothing ends; during an end it waits until the session has
    // ended (or its end was not carried through), then resumes on a later turn.
    void settledWaitsForTheEndInProgress_data()
    {
        QTest::addColumn<bool>("carriedThrough");
        QTest::newRow("the session ends") << true;
        QTest::newRow("the member stays signed in") << false;
    }
    void settledWaitsForTheEndInProgress()
    {
        QFETCH(bool, carriedThrough);
        MemberSessions sessions;
        QVERIFY(awaitTask(sessions.settled()));
        const std::shared_ptr<MemberSession> session = sessions.begin();
        QVERIFY(sessions.beginEnd(session));
        auto done = std::make_shared<std::optional<bool>>();
        QCoro::Task<> waiting = record(sessions.settled(), done);
        QCoreApplication::processEvents();
        QVERIFY(!done->has_value());
        if (carriedThrough)
            sessions.finish(session);
        else
            sessions.resume(session);
        QVERIFY(!done->has_value()); // not from inside the end's own call
        QTRY_VERIFY(done->has_value());
        QVERIFY(**done);
    }

    // The owner going away resumes a waiting sign-in, which learns it must not go on.
    void settledEndsWithItsOwner()
    {
        auto sessions = std::make_unique<MemberSessions>();
        QVERIFY(sessions->beginEnd(sessions->begin()));
        auto done = std::make_shared<std::optional<bool>>();
        QCoro::Task<> waiting = record(sessions->settled(), done);
        sessions.reset();
        QVERIFY(done->has_value());
        QVERIFY(!**done);
    }
};

QTEST_GUILESS_MAIN(TestMemberSessions)
#include "tst_member_sessions.moc"
