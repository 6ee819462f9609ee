// Signing out while this console runs an event, in the whole console (tools/app_harness) with the
// development back end, its authentication fake and the simulated radio: from the menu, by the
// reaction to a refused request (also when the pause itself is refused), and by the
// authentication service dropping the member. Nothing of the member's event goes on afterwards.

#include "app_harness.h"
#include "await_task.h"

#include <auth_fake/auth_fake.h>

#include "back_end.h"
#include "core/mesh/services/ble_clients_provider.h"
#include "core/mesh/services/quorvin_network_service.h"
#include "core/services/auth/sign_out_service.h"
#include "fake_http_service.h"
#include "core/providers/single_event_provider.h"
#include "features/event/providers/event_state_provider.h"
#include "features/event/views/event_screen.h"
#include "features/event/widgets/event_dialogs.h"

#include "localization/app_localization.h"
#include "widget/custom_button.h"

#include <tk/completer.h>
#include <tk/shell/shell.h>
#include <tk/views/pressable.h>

#include <QApplication>
#include <QtTest>

using harness::AppHarness;
using namespace std::chrono_literals;
using devserver::DevRequest;

Q_DECLARE_METATYPE(harness::Staff)

namespace {

const QString kLogin = QStringLiteral("/login_screen");
const QString kHome = QStringLiteral("/home_screen");
const QString kPause = QStringLiteral("/v1/events/admin/pause");
const QString kParticipate = QStringLiteral("/v1/events/participate");
constexpr qint64 kEventId = 201;

QByteArray bearerOf(const DevRequest &request)
{
    const QByteArray header = request.header("authorization");
    return header.startsWith("Bearer ") ? header.mid(7) : QByteArray();
}

// Sign-out steps that end once `release` is completed, failing when told.
QCoro::Task<> signOutSteps(tk::Completer<bool> release, std::shared_ptr<int> runs, bool fail)
{
    ++*runs;
    co_await release;
    if (fail)
        throw std::runtime_error("the authentication service did not sign out");
}

// Runs `task`; `outcome` then holds whether it failed.
QCoro::Task<> outcomeOf(QCoro::Task<SignOutReport> task, std::shared_ptr<std::optional<bool>> outcome)
{
    try {
        co_await std::move(task);
        *outcome = false;
    } catch (const std::runtime_error &) {
        *outcome = true;
    }
}

} // namespace

class TestSignOut : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> app;

    devserver::BackEnd::Event &event() { return *app->server().server()->backEnd().eventById(kEventId); }
    int requests(const QString &path) const { return int(app->server().requestsTo(path).size()); }
    bool advertising() const { return awaitTask(app->container().read(bleAdvertiserProvider)->isAdvertising()); }
    QrvNetworkState network() const { return app->container().read(qrvNetworkStateProvider); }

    // Signed in as the staff member with a complete profile, event 201 put online on its screen
    // (the staff member present), then back at home: the event keeps running.
    bool eventOnlineAtHome()
    {
        if (!app->startAt(kHome, {.staff = harness::Staff::complete}))
            return false;
        app->settle();
        if (!app->open(QStringLiteral("/event_screen"), QVariant::fromValue(EventIdentifier(kEventId))))
            return false;
        auto *screen = app->find<EventScreen>(QStringLiteral("/event_screen"));
        if (!screen || !app->runUntil([&] { return screen->shownEvent() && screen->statistics(); }))
            return false;
        app->settle();
        app->click(app->find(EventScreen::kStartKey));
        if (!app->waitUntil([&] { return app->find(PutOnlineEventDialog::kStartKey) != nullptr; }))
            return false;
        app->click(app->find(PutOnlineEventDialog::kSwitchKey)); // present: the keep-alive takes part
        app->click(app->find(PutOnlineEventDialog::kStartKey));
        if (!app->runUntil([&] {
                return app->container().read(singleEventTypeStateProvider) == SingleEventTypeState::put_offline
                    && !app->shell()->isOverlayActive();
            }))
            return false;
        app->click(app->find(QStringLiteral("backControl")));
        if (!app->waitForRoute(kHome))
            return false;
        app->settle();
        return event().status() == 4 && advertising() && network().mode == QrvNetworkMode::eventAdmin;
    }

    // Lets 25 s pass: two and a half ticks of a keep-alive that would still run.
    void twoTicksLater()
    {
        for (int i = 0; i < 5; ++i) {
            app->advance(5000ms);
            app->waitUntil([] { return false; }, 50ms); // answers to whatever went out
        }
    }

private slots:
    void init() { app = std::make_unique<AppHarness>(); }
    void cleanup() { app.reset(); }

    // A sign-out asked for while one runs (the login screen's, after a request refused during the
    // pause) runs nothing of its own: it waits for the one in progress and ends as that one ends.
    void oneSignOutAtATime_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("signed out") << false;
        QTest::newRow("the authentication service refuses") << true;
    }
    void oneSignOutAtATime()
    {
        QFETCH(bool, fails);
        SignOutService owner(std::make_shared<FakeHttpService>(), nullptr);
        tk::Completer<bool> release;
        auto runs = std::make_shared<int>(0);
        auto steps = [release, runs, fails]() -> QCoro::Task<> { return signOutSteps(release, runs, fails); };
        auto first = std::make_shared<std::optional<bool>>(); // ended, and whether it failed
        auto second = std::make_shared<std::optional<bool>>();
        QCoro::Task<> a = outcomeOf(owner.signOut(steps), first);
        QCoro::Task<> b = outcomeOf(owner.signOut(steps), second);
        QCoreApplication::processEvents();
        QCOMPARE(*runs, 1);
        QVERIFY(!*first && !*second);
        release.complete(true);
        QTRY_VERIFY(*first && *second);
        QCOMPARE(**first, fails);
        QCOMPARE(**second, fails);
        QCOMPARE(*runs, 1);
        // Once it is over, the next sign-out runs again.
        auto third = std::make_shared<std::optional<bool>>();
        QCoro::Task<> c = outcomeOf(owner.signOut(steps), third);
        QTRY_VERIFY(third->has_value());
        QCOMPARE(*runs, 2);
    }

    // A sign-out that does not go through (the authentication service keeps the member) leaves
    // the session going on, but not one the back end refused meanwhile (a request refused during
    // the sign-out's pause), nor a suspended member's, who had left the authentication service
    // already: those end, so that the next member's sign-in starts afresh.
    void failedSignOutResumesOnlyAnUnrefusedSession_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing refused") << QString();
        QTest::newRow("refused during the sign-out") << QStringLiteral("refused");
        QTest::newRow("a suspended member's session") << QStringLiteral("suspended");
    }
    void failedSignOutResumesOnlyAnUnrefusedSession()
    {
        QFETCH(QString, meanwhile);
        const bool refusedMeanwhile = !meanwhile.isEmpty();
        auto sessions = std::make_shared<MemberSessions>();
        SignOutService owner(std::make_shared<FakeHttpService>(), nullptr, sessions);
        const std::shared_ptr<MemberSession> session = owner.beginSession();
        if (meanwhile == u"suspended")
            sessions->markSignedOutOfTheService(session);
        tk::Completer<bool> release;
        auto runs = std::make_shared<int>(0);
        auto outcome = std::make_shared<std::optional<bool>>();
        QCoro::Task<> running =
            outcomeOf(owner.signOut([release, runs]() -> QCoro::Task<> { return signOutSteps(release, runs, true); }),
                      outcome);
        QCOMPARE(session->stage(), MemberSession::Stage::ending);
        if (meanwhile == u"refused")
            sessions->refuse(session);
        release.complete(true);
        QTRY_VERIFY(outcome->has_value());
        QVERIFY(**outcome); // the sign-out failed
        if (refusedMeanwhile) {
            QVERIFY(session->hasEnded());
            QVERIFY(!sessions->current());
            QVERIFY(owner.beginSession() != session);
        } else {
            QVERIFY(session->isActive());
            QCOMPARE(sessions->current(), session);
        }
    }

    // The sign-out from the menu, or the one the login screen makes after the keep-alive was
    // refused (401): the event is paused with the member's token, its advertising and keep-alive
    // stop, and nothing of it goes out afterwards. The sign-out shows that it is at work while the
    // pause waits. When the back end does not pause the event (an error, no answer, a dropped
    // connection) the event stays online there: the sign-out goes ahead and says so, and after the
    // next sign-in, of the same member or of another who administers the event, its screen offers
    // PUT OFFLINE, which takes it offline. A 200 that is not the pause's answer counts as paused,
    // and the event's screen offers PUT OFFLINE all the same once it shows the event online.
    void signOutEndsTheEvent_data()
    {
        QTest::addColumn<bool>("fromTheMenu");
        QTest::addColumn<QString>("pause");
        QTest::addColumn<harness::Staff>("next");
        const auto same = harness::Staff::complete;
        const auto other = harness::Staff::promoter;
        for (const bool menu : {true, false}) {
            const char *road = menu ? "menu" : "refused keep-alive";
            QTest::addRow("%s, paused", road) << menu << QStringLiteral("200") << same;
            QTest::addRow("%s, pause refused", road) << menu << QStringLiteral("500") << other;
            QTest::addRow("%s, pause unanswered", road) << menu << QStringLiteral("no answer") << same;
            QTest::addRow("%s, pause dropped", road) << menu << QStringLiteral("dropped") << other;
            QTest::addRow("%s, a 200 that is not the pause's answer", road)
                << menu << QStringLiteral("200 not its answer") << same;
        }
    }
    void signOutEndsTheEvent()
    {
        QFETCH(bool, fromTheMenu);
        QFETCH(QString, pause);
        QFETCH(harness::Staff, next);
        QVERIFY2(eventOnlineAtHome(), qPrintable(app->failure()));
        if (pause == u"500")
            app->server().answer("POST", kPause, 500, {{"error", {{"code", "INTERNAL_ERROR"}, {"message", "no"}}}});
        else if (pause == u"no answer")
            app->server().noAnswer("POST", kPause);
        else if (pause == u"dropped")
            app->server().closeConnection("POST", kPause, 0); // and the network layer's own retry
        else if (pause == u"200 not its answer")
            app->server().answerRaw("POST", kPause, 200, "<html><body>OK</body></html>", "text/html");
        const bool paused = pause == u"200";
        const bool told = pause == u"500" || pause == u"no answer" || pause == u"dropped";
        const QByteArray token = bearerOf(app->server().requestsTo(QStringLiteral("/v1/events/admin/play")).back());
        QVERIFY(!token.isEmpty());

        if (fromTheMenu) {
            app->click(app->find(QStringLiteral("menu-bars.logout")));
            app->click(app->find(QStringLiteral("confirm")));
        } else {
            app->server().answer("GET", QStringLiteral("/v1/events/%1").arg(kEventId), 401,
                                 {{"error", {{"code", "UNAUTHORIZED"}, {"message", "Token revoked"}}}});
            app->advance(10000ms);
        }
        QVERIFY(app->runUntil([&] { return requests(kPause) >= 1; }));
        if (pause == u"no answer") {
            // Still waiting: what started the sign-out shows it is at work.
            app->advance(5000ms);
            if (fromTheMenu) {
                auto *logout = app->find<tk::Pressable>(QStringLiteral("menu-bars.logout"));
                QVERIFY(logout && logout->isLoading());
                QCOMPARE(app->currentRoute(), kHome);
            }
            app->advance(16000ms); // the back end's time-out
        }
        QVERIFY(app->runUntil([&] { return app->currentRoute() == kLogin && !app->isSignedIn() && !advertising(); }));
        QCOMPARE(app->shell()->routeNames(), (QStringList{QStringLiteral("/custom_splash_screen"), kHome, kLogin}));
        const int pauses = requests(kPause);
        if (pause != u"dropped") // a dropped one is sent again once by the network layer itself
            QCOMPARE(pauses, 1);
        for (const DevRequest &sent : app->server().requestsTo(kPause))
            QCOMPARE(bearerOf(sent), token);
        QCOMPARE(event().status(), paused ? 0 : 4);
        QVERIFY(network().mode == QrvNetworkMode::offline);
        const QString tryAgain = QStringLiteral("error: ")
                                 + AppLocalization::translate("info.error-try-again.text", "en");
        QVERIFY(app->runUntil([&] { return !told || app->messages().contains(tryAgain); }));
        QCOMPARE(app->messages().contains(tryAgain), told);

        // Nothing more of the event: no keep-alive, now or under the next member's token.
        const size_t ended = app->server().requests().size();
        twoTicksLater();
        app->server().server()->clearScripts();
        QVERIFY(app->signInOnTheLoginScreen(next));
        twoTicksLater();
        const auto all = app->server().requests();
        for (size_t i = ended; i < all.size(); ++i)
            QVERIFY2(!all[i].path.startsWith(QStringLiteral("/v1/events/%1").arg(kEventId))
                         && all[i].path != kParticipate
                         && all[i].path != QStringLiteral("/v1/events/admin/get-rolling-key"),
                     qPrintable(all[i].path + QStringLiteral(" went out after the sign-out")));
        QVERIFY(!advertising());

        // The event's screen: an event still online as this installation's offers its pause.
        QVERIFY(app->open(QStringLiteral("/event_screen"), QVariant::fromValue(EventIdentifier(kEventId))));
        auto *screen = app->find<EventScreen>(QStringLiteral("/event_screen"));
        QVERIFY(screen && app->runUntil([&] { return screen->shownEvent().has_value(); }));
        app->settle();
        auto *action = screen->findChild<CustomButton *>();
        QVERIFY(action && action->isVisible());
        if (paused) {
            QCOMPARE(action->text(), AppLocalization::translate(EventScreen::kStartKey, "en"));
            return;
        }
        QCOMPARE(action->text(), AppLocalization::translate(EventScreen::kPauseKey, "en"));
        QVERIFY(!action->isDisabled());
        app->click(action);
        QVERIFY(app->runUntil([&] { return event().status() == 0; }));
        QCOMPARE(requests(kPause), pauses + 1);
        QVERIFY(
            app->runUntil([&] { return action->text() == AppLocalization::translate(EventScreen::kStartKey, "en"); }));
        QVERIFY(!advertising());
    }

    // The authentication service no longer accepts the member (deleted while the event runs): at
    // the renewal of the token the bridge signs the member out. The advertising and keep-alive
    // stop; no pause goes out, since there is no token left to send it with, and no later request
    // carries the member's old token.
    void signedOutByTheServiceStopsTheEvent()
    {
        // Tokens that the bridge renews a minute after they are issued.
        app->authService().setTokenLifetime(std::chrono::seconds(6 * 60));
        QVERIFY2(eventOnlineAtHome(), qPrintable(app->failure()));
        const QByteArray token = bearerOf(app->server().requests().back());
        QVERIFY(!token.isEmpty());
        app->authService().deleteUser(QStringLiteral("staff-giulia"));
        // Until the renewal the member's token still goes out, as it should.
        for (int i = 0; i < 60 && app->isSignedIn(); ++i) {
            app->advance(2000ms);
            app->waitUntil([] { return false; }, 20ms);
        }
        QVERIFY(!app->isSignedIn());
        // The member is to sign in again.
        QVERIFY(app->runUntil([&] { return app->currentRoute() == kLogin; }));
        const size_t before = app->server().requests().size();
        QVERIFY(app->runUntil([&] { return !advertising() && network().mode == QrvNetworkMode::offline; }, 2000ms));
        QCOMPARE(requests(kPause), 0);
        twoTicksLater();
        const auto all = app->server().requests();
        for (size_t i = before; i < all.size(); ++i)
            QVERIFY2(bearerOf(all[i]) != token, qPrintable(all[i].path + QStringLiteral(" carries the old token")));
    }
};

QTEST_MAIN(TestSignOut)
#include "tst_sign_out.moc"
