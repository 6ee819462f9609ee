// A member's session ends whole, in the whole console (tools/app_harness) with the development back
// end, its authentication fake and the simulated radio, on the manual clock. What a session started
// (an event screen's refresh, a dialog and the start waiting on it, a sign-out waiting for its
// pause, a pause whose screen closed) ends with the session or finishes inside it, and nothing of
// it acts in the next member's session.

#include "app_harness.h"

#include "core/mesh/services/quorvin_network_service.h"
#include "core/providers/auth/current_user_provider.h"
#include "core/providers/auth/session_provider.h"
#include "core/providers/single_event_provider.h"
#include "core/services/auth/sign_out_service.h"
#include "features/event/providers/event_state_provider.h"
#include "features/event/views/event_screen.h"
#include "features/event/widgets/event_dialogs.h"
#include "features/login/widgets/verify_auth_button.h"
#include "localization/app_localization.h"
#include "widget/custom_button.h"

#include <back_end.h>

#include <tk/shell/shell.h>

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using harness::AppHarness;
using harness::Staff;
using namespace std::chrono_literals;
using devserver::DevRequest;

namespace {

const QString kLogin = QStringLiteral("/login_screen");
const QString kHome = QStringLiteral("/home_screen");
const QString kEventRoute = QStringLiteral("/event_screen");
const QString kSignInPath = QStringLiteral("/v1/auth/login-using-code");
const QString kPausePath = QStringLiteral("/v1/events/admin/pause");
const QString kEventPath = QStringLiteral("/v1/events/201");
constexpr qint64 kEventId = 201;

QString en(const QString &key)
{
    return AppLocalization::translate(key, QStringLiteral("en"));
}

nlohmann::json refusal(const char *code)
{
    return {{"error", {{"code", code}, {"message", "refused"}}}};
}

// Whether `request` is about event 201: the event itself, its statistics or its members.
bool concernsTheEvent(const DevRequest &request)
{
    if (request.path == kEventPath)
        return true;
    if (request.path != u"/v1/stats/event" && request.path != u"/v1/events/admin/getUsersEvent")
        return false;
    for (const auto &[name, value] : request.query)
        if (name == u"event_id" && value == QString::number(kEventId))
            return true;
    return false;
}

} // namespace

class TestMemberSession : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> app;

    std::shared_ptr<MemberSessions> sessions() const { return app->container().read(sessionProvider)->sessions(); }
    SingleEventButtonState progress() const { return app->container().read(singleEventButtonStateProvider); }
    SingleEventTypeState type() const { return app->container().read(singleEventTypeStateProvider); }
    CustomButton *button(EventScreen *screen) const { return screen->findChild<CustomButton *>(); }

    EventScreen *openEvent()
    {
        if (!app->open(kEventRoute, QVariant::fromValue(EventIdentifier(kEventId))))
            return nullptr;
        auto *screen = app->find<EventScreen>(kEventRoute);
        if (!screen || !app->runUntil([&] { return screen->shownEvent() && screen->statistics(); }))
            return nullptr;
        app->settle();
        return screen;
    }

    // The put-online dialog over `screen`, opened through its button.
    bool openPutOnlineDialog(EventScreen *screen)
    {
        app->click(button(screen));
        return app->waitUntil([&] { return app->find(PutOnlineEventDialog::kStartKey) != nullptr; });
    }

    // Event 201 put online on its screen (the member present), the screen left open.
    EventScreen *eventOnline()
    {
        EventScreen *screen = openEvent();
        if (!screen || !openPutOnlineDialog(screen))
            return nullptr;
        app->click(app->find(PutOnlineEventDialog::kSwitchKey)); // present: the keep-alive takes part
        app->click(app->find(PutOnlineEventDialog::kStartKey));
        if (!app->runUntil(
                [&] { return type() == SingleEventTypeState::put_offline && !app->shell()->isOverlayActive(); }))
            return nullptr;
        app->settle();
        return screen;
    }

    // The back end refuses the member's token from now on (the next refresh of the event gets a
    // 401), and the login screen opens over everything.
    bool refusedAtTheNextRefresh()
    {
        app->server().answer("GET", kEventPath, 401, refusal("UNAUTHENTICATED"), 0);
        app->advance(10000ms);
        return app->runUntil([&] { return app->currentRoute() == kLogin; });
    }

    void typeTheSignIn(Staff staff) { QVERIFY(app->typeTheSignIn(staff)); }
    bool signInOnTheLoginScreen(Staff staff) { return app->signInOnTheLoginScreen(staff); }

    // Lets `time` pass in steps, with the back end answering in between.
    void letTimePass(std::chrono::milliseconds time)
    {
        for (std::chrono::milliseconds spent{0}; spent < time; spent += 5000ms) {
            app->advance(5000ms);
            app->waitUntil([] { return false; }, 50ms);
        }
    }

private slots:
    void init() { app = std::make_unique<AppHarness>(); }
    void cleanup() { app.reset(); }

    // An event screen left under the login screen by a refused session sends nothing once the
    // session has ended: no refresh of the event, its statistics or its members, neither without
    // a token nor under the next member's, who administers the same event.
    void eventScreenOfAnEndedSessionSendsNothing_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("event online, 401 on the keep-alive") << true;
        QTest::newRow("event offline, 401 on the refresh") << false;
    }
    void eventScreenOfAnEndedSessionSendsNothing()
    {
        QFETCH(bool, online);
        QVERIFY(app->startAt(kHome, {.staff = Staff::complete}));
        app->settle();
        QPointer<EventScreen> screen = online ? eventOnline() : openEvent();
        QVERIFY(screen);
        QVERIFY(screen->hasRefreshTimer());
        const std::shared_ptr<MemberSession> session = sessions()->current();
        QVERIFY(refusedAtTheNextRefresh());
        QVERIFY(screen && screen->isRetired() && !screen->hasRefreshTimer());
        QVERIFY(app->runUntil([&] { return !app->isSignedIn() && session->hasEnded(); }));
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("membersSection"))); // its panel went with it
        app->waitUntil([] { return false; }, 300ms); // what went out before the end arrives
        const size_t ended = app->server().requests().size();
        letTimePass(15000ms);
        QVERIFY(signInOnTheLoginScreen(Staff::promoter));
        letTimePass(30000ms);
        const std::vector<DevRequest> all = app->server().requests();
        for (size_t i = ended; i < all.size(); ++i)
            QVERIFY2(!concernsTheEvent(all[i]),
                     qPrintable(all[i].path + QStringLiteral(" went out for the ended session")));
        QCOMPARE(app->shell()->routeNames().mid(1), (QStringList{kHome, kEventRoute, kLogin, kHome}));
    }

    // A put-online dialog open when the session is refused closes with it, and the start waiting on
    // it ends: the next event screen, after the next sign-in, starts from a button that is neither
    // loading nor stuck.
    void dialogOfAnEndedSessionClosesWithIt()
    {
        QVERIFY(app->startAt(kHome, {.staff = Staff::complete}));
        app->settle();
        EventScreen *first = openEvent();
        QVERIFY(first);
        QVERIFY(openPutOnlineDialog(first));
        QCOMPARE(progress(), SingleEventButtonState::loading);
        QVERIFY(refusedAtTheNextRefresh());
        QVERIFY(app->runUntil([&] { return !app->isSignedIn(); }));
        QVERIFY(!app->shell()->routeNames().contains(QString())); // no dialog left on the stack
        QCOMPARE(app->server().requestsTo(QStringLiteral("/v1/events/admin/play")).size(), size_t(0));

        app->server().server()->clearScripts();
        QVERIFY(signInOnTheLoginScreen(Staff::complete));
        app->settle();
        EventScreen *second = openEvent();
        QVERIFY(second && second != first);
        QCOMPARE(progress(), SingleEventButtonState::initial);
        CustomButton *action = button(second);
        QVERIFY(app->waitUntil([&] { return action->isVisible() && !action->isDisabled(); }));
        QVERIFY(!action->isLoading());
        QCOMPARE(action->text(), en(EventScreen::kStartKey));
        QVERIFY(openPutOnlineDialog(second));
    }

    // The sign-out after a refused session waits for its pause, which the back end does not answer;
    // the member signs in again meanwhile. The sign-in waits for that sign-out, which ends only the
    // session it was started for: the new member stays signed in, with a profile and a token.
    void signOutInProgressEndsOnlyItsOwnSession_data()
    {
        QTest::addColumn<Staff>("next");
        QTest::newRow("the same member") << Staff::complete;
        QTest::newRow("another member of the event") << Staff::promoter;
    }
    void signOutInProgressEndsOnlyItsOwnSession()
    {
        QFETCH(Staff, next);
        QVERIFY(app->startAt(kHome, {.staff = Staff::complete}));
        app->settle();
        QVERIFY(eventOnline());
        app->server().noAnswer("POST", kPausePath);
        QVERIFY(refusedAtTheNextRefresh());
        QVERIFY(app->runUntil([&] { return app->server().requestsTo(kPausePath).size() == 1; }));
        app->server().server()->clearScripts();

        typeTheSignIn(next);
        app->advance(1000ms);
        // Nothing of the sign-in goes out while the sign-out waits.
        QCOMPARE(app->server().requestsTo(kSignInPath).size(), size_t(0));
        QCOMPARE(app->currentRoute(), kLogin);
        QVERIFY(app->find<VerifyAuthButton>(VerifyAuthButton::kLabelKey)->isDisabled());
        QVERIFY(app->runUntil([&] { return app->currentRoute() == kHome; }, 40000ms));
        QCOMPARE(app->server().requestsTo(kSignInPath).size(), size_t(1));
        QVERIFY(app->messages().contains(QStringLiteral("error: ") + en(EventScreen::kTryAgainKey)));

        letTimePass(25000ms);
        QCOMPARE(app->currentRoute(), kHome);
        QVERIFY(app->isSignedIn());
        QVERIFY(app->container().read(currentUserProvider));
        const std::vector<DevRequest> lists = app->server().requestsTo(QStringLiteral("/v1/events/admin"));
        QVERIFY(!lists.empty());
        QVERIFY(!lists.back().header("authorization").isEmpty());
    }

    // PUT OFFLINE, then at once the back control: the pause's outcome is still shown (a refusal's
    // message over the home screen) and the events list reloads after a pause that went through.
    void pauseOutcomeOutlivesItsScreen_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("pause refused") << 500;
        QTest::newRow("paused") << 200;
    }
    void pauseOutcomeOutlivesItsScreen()
    {
        QFETCH(int, status);
        QVERIFY(app->startAt(kHome, {.staff = Staff::complete}));
        app->settle();
        EventScreen *screen = eventOnline();
        QVERIFY(screen);
        app->advance(500ms); // beyond the double-click interval of the button's change
        devserver::ScriptedAnswer late;
        late.method = "POST";
        late.path = kPausePath;
        late.reply = status == 200 ? devserver::DevReply::json(200, {{"data", {{"event_id", kEventId}, {"status", 0}}}})
                                   : devserver::DevReply::json(status, refusal("INTERNAL_ERROR"));
        late.delay = 1500ms;
        app->server().script(late);
        app->click(button(screen));
        app->click(app->find(QStringLiteral("backControl")));
        QVERIFY(app->waitForRoute(kHome));
        const QString listPath = QStringLiteral("/v1/events/admin");
        const size_t lists = app->server().requestsTo(listPath).size();
        QVERIFY(app->runUntil([&] { return app->server().requestsTo(kPausePath).size() == 1; }));
        letTimePass(5000ms);
        if (status == 200) {
            QVERIFY(app->runUntil([&] { return app->server().requestsTo(listPath).size() > lists; }));
            QVERIFY(app->messages().isEmpty());
        } else {
            QCOMPARE(app->messages(), QStringList{QStringLiteral("error: ") + en(EventScreen::kTryAgainKey)});
        }
    }

    // A sign-in whose profile cannot be loaded (refused, unanswered, dropped) ends the session it
    // began: the next sign-in request carries no token of that member.
    void failedSignInLeavesNoTokenBehind_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("profile refused") << QStringLiteral("500");
        QTest::newRow("profile unanswered") << QStringLiteral("no answer");
        QTest::newRow("connection dropped") << QStringLiteral("dropped");
    }
    void failedSignInLeavesNoTokenBehind()
    {
        QFETCH(QString, failure);
        QVERIFY(app->startAt(kLogin));
        const QString profile = QStringLiteral("/v1/profile/me");
        if (failure == u"500")
            app->server().answer("GET", profile, 500, refusal("INTERNAL_ERROR"));
        else if (failure == u"no answer")
            app->server().noAnswer("GET", profile);
        else
            app->server().closeConnection("GET", profile, 2); // and the network layer's own retry
        typeTheSignIn(Staff::complete);
        QVERIFY(app->runUntil([&] { return !app->server().requestsTo(profile).empty(); }));
        if (failure == u"no answer")
            app->advance(21000ms); // the back end's time-out
        QVERIFY(app->runUntil([&] { return !app->messages().isEmpty(); }));
        QCOMPARE(app->currentRoute(), kLogin);
        QVERIFY(!app->server().requestsTo(QStringLiteral("/v1/profile/me")).front().header("authorization").isEmpty());
        app->settle();
        app->type(app->find(QStringLiteral("security-code")), harness::credentials(Staff::complete).code);
        app->click(app->find(VerifyAuthButton::kLabelKey));
        QVERIFY(app->runUntil([&] { return app->currentRoute() == kHome; }));
        const std::vector<DevRequest> signIns = app->server().requestsTo(kSignInPath);
        QCOMPARE(signIns.size(), size_t(2));
        QCOMPARE(signIns[0].header("authorization"), QByteArray());
        QCOMPARE(signIns[1].header("authorization"), QByteArray());
    }
};

QTEST_MAIN(TestMemberSession)
#include "tst_member_session.moc"
