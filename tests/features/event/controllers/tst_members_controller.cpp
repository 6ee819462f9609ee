/*
 * Tests MembersController against a fake back end. It covers which action a tap on a member's row
 * leads to and which request each action posts. It also covers the messages, state changes and
 * page refetches that follow a ban or readmission, by HTTP status. Last, it checks that an action
 * whose provider container is destroyed mid-request ends quietly. init records every member-page
 * request and every shown message into one ordered `events` list, so each test compares a single
 * list. HeldHttpService wraps the fake HTTP service to hold POSTs until the test releases them.
 */
#include "core/services/events/events_service.h"
#include "features/event/controllers/members_controller.h"
#include "features/event/member_provider/event_member_search_state_provider.h"
#include "features/event/member_provider/event_member_user_paginated_provider.h"
#include "features/event/models/member_model.h"

#include <tk/clock.h>
#include <tk/completer.h>
#include <tk/shell/message_host.h>
#include <tk/shell/shell.h>

#include <QLabel>
#include <QtTest>

#include "await_task.h"
#include "fake_back_end_fixture.h"
#include "members_back_end.h"
#include "model_fixtures.h"
#include "shown_message.h"

using namespace std::chrono_literals;

// Registering these enums lets QTest::addColumn and QFETCH carry them as data-driven test columns.
Q_DECLARE_METATYPE(EventMemberState)
Q_DECLARE_METATYPE(MemberAction)

namespace {

// Holds every POST until release(), then answers it through `inner`.
class HeldHttpService : public HttpService {
public:
    explicit HeldHttpService(std::shared_ptr<HttpService> inner) : inner(std::move(inner)) {}

    // GETs pass straight through, so page loads are never held; only POSTs wait at the gate.
    QCoro::Task<HttpResponse> get(QString path, bool forceRefresh, QueryParameters query = {}) override
    {
        return inner->get(std::move(path), forceRefresh, std::move(query));
    }
    QCoro::Task<HttpResponse> post(QString path, HttpBody data = {}, QueryParameters query = {}) override
    {
        // The shared_ptr copy in the coroutine frame keeps the inner service alive for the resumed
        // post, independent of the wrapper's member.
        const std::shared_ptr<HttpService> target = inner;
        const tk::Completer<bool> opened = gate;
        // Counts POSTs that reached the gate; the test checks this is 1 before releasing, proving
        // the action is suspended inside its request.
        ++held;
        co_await opened;
        co_return co_await target->post(std::move(path), std::move(data), std::move(query));
    }
    void clearAuthorizationHeader() override {}
    // Completing the gate resumes the held post, which then goes to `inner`.
    void release() { gate.complete(true); }

    std::shared_ptr<HttpService> inner;
    tk::Completer<bool> gate;
    int held = 0;
};

// QCoro tasks start eagerly, so this runs the action at once up to its first suspension. `*done`
// flips only when the action has fully finished, which lets the test check completion right after
// release().
QCoro::Task<> runToEnd(QCoro::Task<> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

} // namespace

class TestMembersController : public QObject, private FakeBackEndFixture {
    Q_OBJECT
    MembersBackEnd backEnd;
    std::unique_ptr<tk::Shell> shell;
    std::unique_ptr<tk::WatchScope> panel;
    QStringList events; // messages and member requests, in order

private slots:
    void init()
    {
        // A fresh back end per test keeps an actionStatus set by one data row from leaking into
        // the next.
        backEnd = MembersBackEnd();
        events.clear();
        // Page requests are logged as "page N", taking N from the second query parameter. Init
        // expects "page 1" and "page 2" for providers 0 and 1, so these pages count from 1.
        setUp([this](const FakeHttpService::Call &call) {
            if (call.path == QLatin1String("/v1/events/admin/getUsersEvent"))
                events << QStringLiteral("page %1").arg(call.query[1].second.text());
            return backEnd.answer(call);
        });
        shell = std::make_unique<tk::Shell>();
        // A single route gives the shell a current widget, which the controller receives as the
        // host for its messages.
        shell->setRoutes({{"/event_screen", [] { return new QLabel; }}});
        shell->setInitialRoute(QStringLiteral("/event_screen"));
        shell->start();
        // Shown messages are interleaved with page requests in `events`, so tests can check that
        // the message comes before any refetch.
        connect(&shell->messages(), &tk::MessageHost::messageShown, this, [this](QWidget *content) {
            events << shownMessage(content);
        });
        // The panel shows pages 0 and 1.
        panel = std::make_unique<tk::WatchScope>(*container, [this] {
            panel->watch(paginatedEventMemberProvider(0));
            panel->watch(paginatedEventMemberProvider(1));
        });
        panel->rebuild();
        // Member requests go out only after a 500 ms wait, so init waits that long before checking
        // the baseline.
        wait(500ms);
        // The initial load is checked and then cleared, so each test sees only the events it
        // caused.
        QCOMPARE(events, (QStringList{"page 1", "page 2"}));
        events.clear();
    }
    void cleanup()
    {
        // The panel is built on the fixture's container, so it is dropped before the shell and
        // before tearDown.
        panel.reset();
        shell.reset();
        tearDown();
    }

    // What a tap on a member's row leads to, by the member's state and whether an event is listed.
    void actionFor_data()
    {
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<qint64>("eventId");
        QTest::addColumn<MemberAction>("action");
        // A listed event id of 0 still counts as an event, while -1 yields no action whatever the
        // member's suspension.
        QTest::newRow("member") << false << qint64(201) << MemberAction::suspend;
        QTest::newRow("suspended member") << true << qint64(201) << MemberAction::readmit;
        QTest::newRow("event 0") << false << qint64(0) << MemberAction::suspend;
        QTest::newRow("no event listed") << false << qint64(-1) << MemberAction::none;
        QTest::newRow("suspended member, no event listed") << true << qint64(-1) << MemberAction::none;
    }
    void actionFor()
    {
        QFETCH(bool, suspended);
        QFETCH(qint64, eventId);
        QFETCH(MemberAction, action);
        // The JSON literal "true"/"false" is patched into the fixture row, so the parsed member
        // carries the state under test.
        const EventMember member = EventMember::fromJson(
            fixtures::patched(fixtures::memberRow(), "is_suspended", suspended ? "true" : "false"));
        QCOMPARE(MembersController::actionFor(member, eventId), action);
    }

    // Each action sends its own request, and none sends nothing.
    void runSendsTheActionsRequest_data()
    {
        QTest::addColumn<MemberAction>("action");
        QTest::addColumn<QString>("path");
        QTest::newRow("suspend") << MemberAction::suspend << QStringLiteral("/v1/events/admin/ban");
        QTest::newRow("readmit") << MemberAction::readmit << QStringLiteral("/v1/events/admin/revokeBan");
        QTest::newRow("none") << MemberAction::none << QString();
    }
    void runSendsTheActionsRequest()
    {
        QFETCH(MemberAction, action);
        QFETCH(QString, path);
        awaitTask(MembersController::run(action, shell->currentWidget(), *container, 201, 7));
        QStringList posted;
        // Only the two action paths are counted, so page fetches triggered by the action are
        // ignored; `none` must post neither.
        for (const auto &call : http->calls)
            if (call.path == u"/v1/events/admin/ban" || call.path == u"/v1/events/admin/revokeBan")
                posted << call.path;
        QCOMPARE(posted, path.isEmpty() ? QStringList() : QStringList{path});
    }

    void outcomes_data()
    {
        QTest::addColumn<bool>("ban");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<EventMemberState>("state");
        // Success shows the message and then reloads both watched pages. Failure shows only the
        // error message and reloads nothing.
        const QStringList refetched{"success: info.wait-completed.text", "page 1", "page 2"};
        const QStringList failed{"error: info.error-try-again.text"};
        QTest::newRow("ban 200") << true << 200 << refetched << EventMemberState::success;
        // A 204 answer counts as a failure here; only the 200 rows succeed.
        QTest::newRow("ban 204") << true << 204 << failed << EventMemberState::error;
        QTest::newRow("readmission 200") << false << 200 << refetched << EventMemberState::success;
        QTest::newRow("readmission 403") << false << 403 << failed << EventMemberState::error;
    }
    void outcomes()
    {
        QFETCH(bool, ban);
        QFETCH(int, status);
        QFETCH(QStringList, expected);
        QFETCH(EventMemberState, state);
        backEnd.actionStatus = status;
        // For failing statuses the whole handler is replaced by one that throws. The request
        // therefore fails by exception rather than by a returned status, and any page request
        // would also fail.
        if (status >= 300)
            http->handler = [](const FakeHttpService::Call &) -> HttpResponse { throw FakeHttpService::refusal(403); };
        QList<EventMemberState> states;
        // Every state the provider takes is recorded; the expected sequence is exactly loading
        // followed by the final state.
        auto progress = container->listen(eventMemberStateProvider, [&](EventMemberState next) { states << next; });
        awaitTask(ban ? MembersController::banMember(shell->currentWidget(), *container, 201, 7)
                      : MembersController::revokeBanMember(shell->currentWidget(), *container, 201, 7));
        // Flushing delivers pending provider updates before the wait lets the refetch's debounced
        // requests out.
        container->flush();
        wait(500ms);
        // The message must come first, but the two page reloads may finish in either order, so
        // only the tail is sorted.
        if (events.size() > 1)
            std::sort(events.begin() + 1, events.end()); // the message first; the pages in any order
        QCOMPARE(events, expected);
        QCOMPARE(states, (QList<EventMemberState>{EventMemberState::loading, state}));
        const QString path = ban ? QStringLiteral("/v1/events/admin/ban") : QStringLiteral("/v1/events/admin/revokeBan");
        // Exactly one action request is made, in both the success and failure rows.
        QCOMPARE(std::count_if(http->calls.begin(), http->calls.end(), [&](const auto &c) { return c.path == path; }), 1);
    }

    // The window closes (the root scope goes) while the request runs: when the answer comes the
    // action ends without touching the scope, without message and without refetch.
    void scopeGoneDuringTheRequest_data()
    {
        QTest::addColumn<bool>("ban");
        QTest::addColumn<int>("status");
        QTest::newRow("ban 200") << true << 200;
        QTest::newRow("ban 204") << true << 204;
        QTest::newRow("readmission 200") << false << 200;
    }
    void scopeGoneDuringTheRequest()
    {
        QFETCH(bool, ban);
        QFETCH(int, status);
        backEnd.actionStatus = status;
        // The panel watches the container about to be replaced, so it is dropped first.
        panel.reset();
        auto held = std::make_shared<HeldHttpService>(http);
        // Assigning the new container destroys the old one. In the new one the HTTP provider
        // resolves to the held service, so the action's POST stops at the gate.
        container = std::make_unique<tk::ProviderContainer>(
            std::vector<tk::Override>{httpServiceProvider.overrideWithValue(std::shared_ptr<HttpService>(held))});
        // Held forwards to the fake `http`, so its call list still counts the action's POST once
        // released.
        const size_t callsBefore = http->calls.size();
        bool done = false;
        runToEnd(ban ? MembersController::banMember(shell->currentWidget(), *container, 201, 7)
                     : MembersController::revokeBanMember(shell->currentWidget(), *container, 201, 7),
                 &done);
        QCOMPARE(held->held, 1);
        // Destroying the container while the POST is held stands for the root scope going away
        // mid-request.
        container.reset();
        held->release();
        // `done` being already true shows the action finished synchronously on release, without
        // touching the destroyed container.
        QVERIFY(done);
        // Advancing past the 500 ms request wait and processing events would surface any message
        // or refetch, if one had been scheduled.
        clock->advance(500ms);
        QCoreApplication::processEvents();
        QCOMPARE(events, QStringList());
        QCOMPARE(http->calls.size(), callsBefore + 1); // the action only
    }
};


// QTEST_MAIN provides a QApplication, which the shell's QLabel route and message widgets need.
QTEST_MAIN(TestMembersController)
#include "tst_members_controller.moc"
