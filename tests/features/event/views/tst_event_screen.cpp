// The event screen in the whole console (tools/app_harness): its load, refresh and closing, what it
// shows, its dialogs, and the start and pause of the event against the development back end and
// the simulated radio.

#include "app_harness.h"
#include "await_task.h"

#include "back_end.h"
#include "core/mesh/services/ble_clients_provider.h"
#include "core/widgets/circular_network_image.h"
#include "core/widgets/custom_network_image.h"
#include "core/widgets/picture_download.h"
#include "core/mesh/services/quorvin_network_service.h"
#include "core/providers/single_event_provider.h"
#include "features/event/member_provider/event_member_event_id_state_provider.h"
#include "features/event/member_provider/event_member_user_paginated_provider.h"
#include "features/event/providers/event_state_provider.h"
#include "features/event/views/event_screen.h"
#include "features/event/widgets/event_banner.h"
#include "features/event/widgets/event_category_badge.h"
#include "features/event/widgets/event_description.h"
#include "features/event/widgets/event_dialogs.h"
#include "features/event/widgets/event_info_boxes.h"
#include "features/event/widgets/event_statistics.h"
#include "features/events/providers/admin_event_paginated_provider.h"
#include "localization/app_localization.h"
#include "main_window.h"
#include "utils/color_constant.h"
#include "widget/custom_button.h"

#include <simulated_radio.h>

#include <tk/shell/shell.h>
#include <tk/views/carousel.h>

#include <QApplication>
#include <QStyleHints>
#include <QtTest>

using harness::AppHarness;
using harness::milliseconds;
using namespace std::chrono_literals;
using nlohmann::json;

Q_DECLARE_METATYPE(tk::ThemeMode)
Q_DECLARE_METATYPE(json)
Q_DECLARE_METATYPE(EventBanner::Content)
Q_DECLARE_METATYPE(EventCategoryBadge::Content)

namespace {

const QString kRoute = QStringLiteral("/event_screen");
const QString kHome = QStringLiteral("/home_screen");
const QString kEventPath = QStringLiteral("/v1/events/201");
const QString kStatsPath = QStringLiteral("/v1/stats/event");

QString en(const QString &key)
{
    return AppLocalization::translate(key, QStringLiteral("en"));
}

std::string dateText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

json errorBody(const char *code, std::optional<bool> currentUserAdmin = std::nullopt)
{
    json error = {{"code", code}, {"message", code}};
    if (currentUserAdmin)
        error["is_current_user_admin"] = *currentUserAdmin;
    return {{"error", error}};
}

} // namespace

class TestEventScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> app;
    int idleTimers = 0;

    devserver::BackEnd::Event &event(qint64 id) { return *app->server().server()->backEnd().eventById(id); }
    int requests(const QString &path) const { return int(app->server().requestsTo(path).size()); }
    QDateTime now() const { return app->clock()->now(); }

    // Signed in as the staff member with a complete profile, at home, with nothing moving.
    bool startAtHome(std::optional<tk::ThemeMode> theme = std::nullopt)
    {
        if (!app->startAt(kHome, {.theme = theme, .staff = harness::Staff::complete}))
            return false;
        app->settle();
        idleTimers = app->clock()->pendingTimers();
        return true;
    }

    EventScreen *open(qint64 id)
    {
        if (!app->open(kRoute, QVariant::fromValue(EventIdentifier(id))))
            return nullptr;
        return app->find<EventScreen>(kRoute);
    }

    // Opens the screen of an event the back end serves and waits until its load is over.
    EventScreen *openLoaded(qint64 id)
    {
        EventScreen *screen = open(id);
        if (!screen || !app->waitUntil([&] { return screen->shownEvent() && screen->statistics(); }))
            return nullptr;
        app->settle();
        return screen;
    }

    // Takes the event on show offline again through its button and lets the network service come
    // to rest, so that nothing of it is left waiting when the console goes.
    bool pauseAndRest(EventScreen *screen)
    {
        app->click(button(screen));
        if (!app->runUntil([&] { return type() == SingleEventTypeState::put_online; }))
            return false;
        app->advance(500ms);
        return app->container().read(qrvNetworkStateProvider).mode == QrvNetworkMode::offline;
    }

    static CustomButton *button(EventScreen *screen) { return screen->findChild<CustomButton *>(); }
    // Whether the simulated radio advertises anything.
    bool advertising() const { return awaitTask(app->container().read(bleAdvertiserProvider)->isAdvertising()); }
    SingleEventTypeState type() const { return app->container().read(singleEventTypeStateProvider); }
    SingleEventButtonState progress() const { return app->container().read(singleEventButtonStateProvider); }

    void setMode(QrvNetworkMode mode)
    {
        QrvNetworkState state;
        state.mode = mode;
        app->container().read(qrvNetworkStateProvider.notifier())->update(state);
    }

    // Presses the screen's button and waits for the put-online dialog, focused on its start button.
    QWidget *openPutOnlineDialog(EventScreen *screen)
    {
        app->click(button(screen));
        QWidget *dialog = nullptr;
        app->waitUntil([&] {
            dialog = app->find(QStringLiteral("putOnlineEventDialog"));
            return dialog && dialog->isAncestorOf(QApplication::focusWidget());
        });
        return dialog;
    }

    // Puts the event on show online through its button and dialog, and waits until the button is
    // PUT OFFLINE and the double-click interval after that change is over.
    bool putOnline(EventScreen *screen)
    {
        if (!openPutOnlineDialog(screen))
            return false;
        app->press(Qt::Key_Return);
        if (!app->runUntil([&] { return type() == SingleEventTypeState::put_offline && !app->shell()->isOverlayActive(); }))
            return false;
        app->advance(milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
        return app->waitUntil([&] { return !button(screen)->isDisabled() && !button(screen)->isLoading(); });
    }

    // At home with a complete profile, the screen of event 201 opened and the event put online
    // through its button.
    EventScreen *openOnline201()
    {
        if (!startAtHome())
            return nullptr;
        EventScreen *screen = openLoaded(201);
        return screen && putOnline(screen) ? screen : nullptr;
    }

    // Until the button is PUT ONLINE again and nothing of the pause is still running.
    bool backToPutOnline(EventScreen *screen)
    {
        return app->runUntil([&] { return type() == SingleEventTypeState::put_online && !button(screen)->isLoading(); });
    }

    // Two clicks on `widget` in one turn of the event loop: nothing runs between them.
    static void clickTwiceAtOnce(QWidget *widget)
    {
        const QPointF at = QRectF(widget->rect()).center();
        for (int i = 0; i < 2; ++i) {
            for (QEvent::Type kind : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(kind, at, widget->mapToGlobal(at), Qt::LeftButton,
                                  kind == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(widget, &event);
            }
        }
    }

    int putOnlineDialogs() const
    {
        const QStringList names = app->shell()->routeNames();
        return int(names.count(QString()));
    }

private slots:
    void init() { app = std::make_unique<AppHarness>(); }
    void cleanup() { app.reset(); }

    // A refused event: its message, the screen closed, and nothing of it left running.
    void refusedEventShowsItsMessageAndCloses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<json>("body");
        QTest::addColumn<QString>("key");
        QTest::newRow("closed") << 404 << errorBody("EVENT_NOT_FOUND") << QStringLiteral("info.close-event.text-2");
        QTest::newRow("banned") << 403 << errorBody("BANNED_FROM_EVENT") << QStringLiteral("user-restore.text-1");
        QTest::newRow("suspended by staff") << 403 << errorBody("EVENT_SUSPENDED_BY_STAFF", false)
                                            << QStringLiteral("info.suspended-event.text");
        QTest::newRow("suspended by staff, admin") << 403 << errorBody("EVENT_SUSPENDED_BY_STAFF", true)
                                                   << QStringLiteral("info.suspended-event.text");
        QTest::newRow("generic") << 500 << json() << EventScreen::kTryAgainKey;
    }
    void refusedEventShowsItsMessageAndCloses()
    {
        QFETCH(int, status);
        QFETCH(json, body);
        QFETCH(QString, key);
        QVERIFY(startAtHome());
        app->server().answer("GET", kEventPath, status, body, 0);
        QPointer<EventScreen> screen = open(201);
        QVERIFY(screen);
        QVERIFY(app->waitUntil([&] { return app->currentRoute() == kHome; }));
        QCOMPARE(app->messages(), QStringList{QStringLiteral("error: ") + en(key)});
        QCOMPARE(app->shell()->routeCount(), 2);
        app->advance(4000ms); // the message and the page transition end
        QVERIFY(app->waitUntil([&] { return screen.isNull(); }));
        QCOMPARE(app->clock()->pendingTimers(), idleTimers);
        QCOMPARE(requests(kStatsPath), 0);
    }

    // An answer other than 200: nothing of the event and no button, while the refresh goes on.
    void answerOtherThan200LeavesTheSectionsEmpty()
    {
        QVERIFY(startAtHome());
        app->server().answer("GET", kEventPath, 204, json(), 0);
        EventScreen *screen = open(201);
        QVERIFY(screen);
        QVERIFY(app->waitUntil([&] { return requests(kStatsPath) == 1; }));
        app->settle();
        QCOMPARE(screen->findChild<EventBanner *>()->content(), EventBanner::Content::Nothing);
        QCOMPARE(screen->findChild<EventCategoryBadge *>()->content(), EventCategoryBadge::Content::Nothing);
        QVERIFY(!screen->findChild<EventInfoBoxes *>()->isVisible());
        QVERIFY(!button(screen)->isVisible());
        for (int tick = 1; tick <= 2; ++tick) {
            app->advance(10000ms);
            QVERIFY(app->waitUntil([&] { return requests(kStatsPath) == 1 + tick && requests(kEventPath) == 2 + tick; }));
        }
        QCOMPARE(app->currentRoute(), kRoute);
        QVERIFY(app->messages().isEmpty());
    }

    // Every 10 s: the event, its statistics and its members again. The event closed on the server
    // empties the sections without a word, and they come back with it.
    void refreshFollowsTheEvent()
    {
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        QCOMPARE(app->container().read(eventMemberIdStateProvider), 201);
        // The first page of members, as the members panel keeps it.
        auto members = app->container().listen(paginatedEventMemberProvider(0), [](const auto &) {});
        const QString membersPath = QStringLiteral("/v1/events/admin/getUsersEvent");
        app->advance(600ms);
        QVERIFY(app->waitUntil([&] { return requests(membersPath) == 1; }));
        const int events = requests(kEventPath);
        app->advance(10000ms);
        QVERIFY(app->waitUntil([&] { return requests(kEventPath) == events + 1 && requests(kStatsPath) == 2; }));
        app->advance(600ms);
        QVERIFY(app->waitUntil([&] { return requests(membersPath) == 2; }));

        app->server().answer("GET", kEventPath, 404, errorBody("EVENT_NOT_FOUND"), 0);
        app->advance(10000ms);
        QVERIFY(app->waitUntil([&] { return !screen->shownEvent(); }));
        app->settle();
        QVERIFY(!button(screen)->isVisible());
        QCOMPARE(screen->findChild<EventBanner *>()->content(), EventBanner::Content::Nothing);
        QVERIFY(app->messages().isEmpty());
        QCOMPARE(app->currentRoute(), kRoute);

        app->server().server()->clearScripts();
        app->advance(10000ms);
        QVERIFY(app->waitUntil([&] { return screen->shownEvent().has_value(); }));
        app->settle();
        QVERIFY(button(screen)->isVisible());
    }

    // Escape leaves the screen open; the back control closes it and stops what it runs.
    void onlyTheBackControlClosesTheScreen()
    {
        QVERIFY(startAtHome());
        QPointer<EventScreen> screen = openLoaded(201);
        QVERIFY(screen);
        QVERIFY(screen->hasRefreshTimer());
        QVERIFY(screen->isListeningToAdapter());
        app->press(Qt::Key_Escape, Qt::NoModifier, screen);
        QCOMPARE(app->currentRoute(), kRoute);

        app->click(app->find(QStringLiteral("backControl")));
        QCOMPARE(app->currentRoute(), kHome);
        QVERIFY(screen);
        QVERIFY(!screen->hasRefreshTimer());
        QVERIFY(!screen->isListeningToAdapter());
        app->settle();
        QVERIFY(app->waitUntil([&] { return screen.isNull(); }));
        QCOMPARE(app->clock()->pendingTimers(), idleTimers);
        const int fetched = requests(kEventPath);
        app->advance(10500ms);
        QCOMPARE(requests(kEventPath), fetched);
    }

    // A load still running when the screen closes ends without effect.
    void closingDuringTheLoadLeavesNoTrace_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("the event arrives late") << false;
        QTest::newRow("a refusal arrives late") << true;
    }
    void closingDuringTheLoadLeavesNoTrace()
    {
        QFETCH(bool, refused);
        QVERIFY(startAtHome());
        json record = event(201).data;
        record["is_admin"] = true;
        record["users"] = json::array();
        const json body = {{"data", {{"event", {{"data", json::array({record})}}}, {"participation", ""}, {"like", json::array()}}}};
        devserver::ScriptedAnswer late;
        late.method = "GET";
        late.path = kEventPath;
        late.reply = refused ? devserver::DevReply::json(404, errorBody("EVENT_NOT_FOUND"))
                             : devserver::DevReply::json(200, body);
        late.delay = 3000ms;
        late.times = 0;
        app->server().script(late);

        QPointer<EventScreen> screen = open(201);
        QVERIFY(screen);
        QVERIFY(app->waitUntil([&] { return requests(kEventPath) == 2; }));
        app->click(app->find(QStringLiteral("backControl")));
        QCOMPARE(app->currentRoute(), kHome);
        app->advance(4000ms);
        QVERIFY(app->waitUntil([&] { return screen.isNull(); }));
        app->waitUntil([] { return false; }, 200ms); // the late answers arrive
        QVERIFY(app->messages().isEmpty());
        QCOMPARE(app->currentRoute(), kHome);
        QCOMPARE(app->shell()->routeCount(), 2);
        QCOMPARE(app->container().read(eventMemberIdStateProvider), -1);
        QCOMPARE(requests(kStatsPath), 0);
        QCOMPARE(app->clock()->pendingTimers(), idleTimers);
    }

    // No banners: the placeholder picture; one: a carousel that stays; two: dots and a carousel
    // that goes on from the last banner to the first.
    void bannersPlayByThemselves_data()
    {
        QTest::addColumn<qint64>("eventId");
        QTest::addColumn<EventBanner::Content>("content");
        QTest::addColumn<int>("dots");
        QTest::addColumn<QList<int>>("pages"); // the banner in view after each 4 s
        QTest::addColumn<bool>("description");
        QTest::newRow("none") << qint64(201) << EventBanner::Content::Placeholder << 0 << QList<int>{0, 0} << true;
        QTest::newRow("one") << qint64(202) << EventBanner::Content::Banners << 0 << QList<int>{0, 0} << true;
        QTest::newRow("two, no description") << qint64(203) << EventBanner::Content::Banners << 2 << QList<int>{1, 0}
                                             << false;
    }
    void bannersPlayByThemselves()
    {
        QFETCH(qint64, eventId);
        QFETCH(EventBanner::Content, content);
        QFETCH(int, dots);
        QFETCH(QList<int>, pages);
        QFETCH(bool, description);
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(eventId); // the carousel has played for 1 s
        QVERIFY(screen);
        auto *banner = screen->findChild<EventBanner *>();
        QCOMPARE(banner->content(), content);
        QCOMPARE(banner->carousel() != nullptr, content == EventBanner::Content::Banners);
        QCOMPARE(banner->dots() ? banner->dots()->count() : 0, dots);
        QCOMPARE(screen->findChild<EventDescription *>()->isVisible(), description);
        app->advance(3900ms); // 4 s, then 800 ms of slide
        for (int page : pages) {
            QCOMPARE(screen->currentBannerIndex(), page);
            if (banner->dots()) {
                QCOMPARE(banner->dots()->current(), page);
                QCOMPARE(banner->dots()->dotColor(page), ColorConstant::goldQuorvin());
                QCOMPARE(banner->dots()->dotColor(1 - page), ColorConstant::whiteA700());
            }
            app->advance(4000ms);
        }
    }

    // The badge: the event's own icon, else its category's; an identifier the list lacks shows
    // the first category.
    void badgeShowsTheEventsIcon_data()
    {
        QTest::addColumn<json>("iconId"); // null: absent
        QTest::addColumn<bool>("ownIcon");
        QTest::addColumn<QString>("category");
        const QString first = QStringLiteral("event_category/calendar-heart-regular");
        QTest::newRow("own icon") << json(5) << true << QString();
        QTest::newRow("no identifier") << json() << false << first;
        QTest::newRow("last of the list") << json(107) << false << QStringLiteral("event_category/bell-concierge-regular");
        QTest::newRow("beyond the list") << json(108) << false << first;
        QTest::newRow("negative") << json(-3) << false << first;
    }
    void badgeShowsTheEventsIcon()
    {
        QFETCH(json, iconId);
        QFETCH(bool, ownIcon);
        QFETCH(QString, category);
        QVERIFY(startAtHome());
        auto &record = event(204).data;
        record["icon_id"] = iconId;
        if (ownIcon)
            record["media"] = json::array({{{"id", 1}, {"collection_name", "custom_icon"},
                                            {"original_url", "@base/media/own-icon.png"},
                                            {"preview_url", "@base/media/own-icon-preview.png"}, {"order_column", 1}}});
        EventScreen *screen = openLoaded(204);
        QVERIFY(screen);
        auto *badge = screen->findChild<EventCategoryBadge *>();
        QCOMPARE(badge->content(), ownIcon ? EventCategoryBadge::Content::CustomIcon : EventCategoryBadge::Content::Category);
        QCOMPARE(badge->categoryIcon(), category);
        if (ownIcon)
            QVERIFY(badge->customIcon()->imageUrl().endsWith(QLatin1String("/media/own-icon.png")));
    }

    // The screen draws what the button rules (tested as a table on their own) make of the event,
    // the clock and the console's mode: here an event online on this console that starts later,
    // PUT OFFLINE drawn disabled; and the rules list the event's members.
    void buttonShowsWhatTheRulesGive()
    {
        QVERIFY(startAtHome());
        const QDateTime start = now().addSecs(3600);
        event(204).data["status"] = 4;
        event(204).data["start_date"] = dateText(start);
        event(204).data["end_date"] = dateText(start.addSecs(4 * 3600));
        setMode(QrvNetworkMode::eventAdmin);
        EventScreen *screen = openLoaded(204);
        QVERIFY(screen);
        CustomButton *action = button(screen);
        QVERIFY(action->isVisible());
        QCOMPARE(action->objectName(), EventScreen::kPauseKey);
        QCOMPARE(action->text(), en(EventScreen::kPauseKey));
        QVERIFY(action->isDisabled());
        QCOMPARE(action->width(), 400);
        QCOMPARE(app->container().read(singleEventTypeStateProvider), SingleEventTypeState::put_offline);
        QCOMPARE(app->container().read(buttonAdminStatusProvider), ButtonAdminStatusState::disabled);
        QCOMPARE(app->container().read(eventMemberIdStateProvider), 204);
        app->click(action);
        app->settle();
        QCOMPARE(progress(), SingleEventButtonState::initial);
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/pause")), 0);
    }

    // The rules run again when the console's network mode changes.
    void buttonFollowsTheNetworkMode()
    {
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        CustomButton *action = button(screen);
        QVERIFY(!action->isDisabled());
        setMode(QrvNetworkMode::eventAdmin);
        QVERIFY(app->waitUntil([&] { return action->isDisabled(); }));
        QCOMPARE(action->text(), en(EventScreen::kStartKey));
        setMode(QrvNetworkMode::offline);
        QVERIFY(app->waitUntil([&] { return !action->isDisabled(); }));
    }

    // Without the business features an event longer than 48 hours only shows the premium message
    // (the boundary itself is in the table of the start checks): no dialog, no spinner, no fetch.
    void longEventsNeedTheBusinessFeatures()
    {
        const auto &users = app->server().server()->backEnd().users();
        json profile = std::find_if(users.begin(), users.end(), [](const auto &u) { return u.uid == "staff-giulia"; })->profile;
        profile["is_staff"] = 0;
        profile["is_promoter"] = 0; // on the premium plan, without the business features
        app->server().answer("GET", QStringLiteral("/v1/profile/me"), 200, {{"data", {{"user", profile}}}}, 0);
        QVERIFY(startAtHome());
        const QDateTime start = now().addSecs(-3600);
        event(204).data["start_date"] = dateText(start);
        event(204).data["end_date"] = dateText(start.addSecs(EventScreen::kLongEventSeconds + 1));
        EventScreen *screen = openLoaded(204);
        QVERIFY(screen);
        const int fetched = requests(QStringLiteral("/v1/events/204"));
        app->click(button(screen));
        app->waitUntil([] { return false; }, 200ms);
        QCOMPARE(app->messages(),
                 QStringList{QStringLiteral("other: ") + en(EventScreen::kUpgradeKey) + QLatin1Char('\n')
                             + en(EventScreen::kUpgradeTextKey)});
        QVERIFY(!app->find(QStringLiteral("putOnlineEventDialog")));
        QCOMPARE(progress(), SingleEventButtonState::initial);
        QVERIFY(!button(screen)->isLoading());
        QCOMPARE(requests(QStringLiteral("/v1/events/204")), fetched);
    }

    // A console that runs an event already starts no other.
    void aBusyConsoleStartsNothing()
    {
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        // The button was pressable when the console took up another event.
        setMode(QrvNetworkMode::eventUserParticipating);
        app->click(button(screen));
        QCOMPARE(app->messages(), QStringList{QStringLiteral("error: ") + en(EventScreen::kAlreadyStartedKey)});
        QCOMPARE(progress(), SingleEventButtonState::success);
        QVERIFY(!app->find(QStringLiteral("putOnlineEventDialog")));
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/play")), 0);
    }

    // The dialog closed without an answer: nothing is sent and the button can be pressed again.
    void closingThePutOnlineDialogSendsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close control") << QStringLiteral("close");
        QTest::newRow("click outside") << QStringLiteral("outside");
        QTest::newRow("Escape") << QStringLiteral("escape");
    }
    void closingThePutOnlineDialogSendsNothing()
    {
        QFETCH(QString, how);
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        QWidget *dialog = openPutOnlineDialog(screen);
        QVERIFY(dialog);
        QVERIFY(button(screen)->isLoading());
        if (how == QLatin1String("close"))
            app->click(app->find(QStringLiteral("closeControl")));
        else if (how == QLatin1String("outside"))
            QTest::mouseClick(dialog->parentWidget()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            app->press(Qt::Key_Escape);
        QVERIFY(app->waitUntil([&] { return !app->find(QStringLiteral("putOnlineEventDialog")); }));
        QVERIFY(app->waitUntil([&] { return !button(screen)->isLoading(); }));
        QCOMPARE(progress(), SingleEventButtonState::success);
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/get-rolling-key")), 0);
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/play")), 0);
        QCOMPARE(app->currentRoute(), kRoute);
        QVERIFY(openPutOnlineDialog(screen));
    }

    // The absent switch, on when the dialog opens, decides whether the console takes part.
    void absenceDecidesTheParticipation_data()
    {
        QTest::addColumn<bool>("switchOff");
        QTest::newRow("absent") << false;
        QTest::newRow("present") << true;
    }
    void absenceDecidesTheParticipation()
    {
        QFETCH(bool, switchOff);
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        QVERIFY(openPutOnlineDialog(screen));
        auto *absent = app->find<AbsentSwitch>(PutOnlineEventDialog::kSwitchKey);
        QVERIFY(absent->isOn());
        if (switchOff)
            app->click(absent);
        app->click(app->find(PutOnlineEventDialog::kStartKey));
        QVERIFY(app->runUntil([&] { return type() == SingleEventTypeState::put_offline && !app->shell()->isOverlayActive(); }));
        const QrvNetworkState state = app->container().read(qrvNetworkStateProvider);
        QVERIFY(state.mode == QrvNetworkMode::eventAdmin);
        QCOMPARE(state.eventId, std::optional<qint64>(201));
        QCOMPARE(state.adminPresent, std::optional<bool>(switchOff));
        const auto plays = app->server().requestsTo(QStringLiteral("/v1/events/admin/play"));
        QCOMPARE(plays.size(), 1);
        QCOMPARE(json::parse(plays.front().body).value("event_id", 0), 201);
        // The keep-alive runs every 10 s; only a present staff member takes part.
        const QString keys = QStringLiteral("/v1/events/admin/get-rolling-key");
        const QString participate = QStringLiteral("/v1/events/participate");
        app->waitUntil([] { return false; }, 200ms); // the run at the start is over
        const int renewals = requests(keys);
        app->advance(10500ms);
        QVERIFY(app->runUntil([&] { return requests(keys) > renewals; }));
        if (switchOff) {
            QVERIFY(app->runUntil([&] { return requests(participate) > 0; }));
        } else {
            app->waitUntil([] { return false; }, 300ms);
            QCOMPARE(requests(participate), 0);
        }
        QVERIFY(pauseAndRest(screen));
    }

    // A start that works: the overlay stays 2 s longer, the button becomes PUT OFFLINE and the
    // events list reloads; the pause then takes the event offline again.
    void startAndPause()
    {
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        // The first page of the events list, as the events grid keeps it.
        const QString listPath = QStringLiteral("/v1/events/admin");
        auto list = app->container().listen(paginatedAdminEventsProvider(0), [](const auto &) {});
        app->advance(600ms);
        QVERIFY(app->waitUntil([&] { return requests(listPath) == 1; }));

        QVERIFY(openPutOnlineDialog(screen));
        app->press(Qt::Key_Return);
        QVERIFY(app->shell()->isOverlayActive());
        QVERIFY(app->runUntil([&] { return type() == SingleEventTypeState::put_offline; }));
        QCOMPARE(progress(), SingleEventButtonState::success);
        app->advance(1900ms);
        QVERIFY(app->shell()->isOverlayActive());
        QCOMPARE(requests(listPath), 1);
        app->advance(150ms);
        QVERIFY(!app->shell()->isOverlayActive());
        app->advance(600ms);
        QVERIFY(app->waitUntil([&] { return requests(listPath) == 2; }));
        CustomButton *action = button(screen);
        QVERIFY(app->waitUntil([&] { return action->text() == en(EventScreen::kPauseKey) && !action->isDisabled(); }));
        QCOMPARE(event(201).status(), 4);

        app->click(action);
        QVERIFY(app->runUntil([&] { return type() == SingleEventTypeState::put_online; }));
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/pause")), 1);
        QVERIFY(app->waitUntil([&] { return action->text() == en(EventScreen::kStartKey) && !action->isDisabled(); }));
        QCOMPARE(event(201).status(), 0);
        app->advance(600ms);
        QVERIFY(app->waitUntil([&] { return requests(listPath) == 3; }));
        QVERIFY(app->messages().isEmpty());
    }

    // Enter held on PUT ONLINE opens the dialog and confirms nothing: its auto-repeat never
    // presses the start button that has the focus there.
    void heldEnterOnPutOnlineOnlyAsks()
    {
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        button(screen)->setFocus(Qt::TabFocusReason);
        app->hold(Qt::Key_Return, 1000ms);
        QVERIFY(app->find(QStringLiteral("putOnlineEventDialog")));
        QCOMPARE(QApplication::focusWidget(), app->find(PutOnlineEventDialog::kStartKey));
        app->settle();
        QVERIFY(app->find(QStringLiteral("putOnlineEventDialog")));
        QCOMPARE(putOnlineDialogs(), 1);
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/play")), 0);
        QCOMPARE(type(), SingleEventTypeState::put_online);
        // A fresh Enter starts.
        app->press(Qt::Key_Return);
        QVERIFY(app->runUntil([&] { return type() == SingleEventTypeState::put_offline && !app->shell()->isOverlayActive(); }));
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/play")), 1);
        app->advance(1000ms);
        QVERIFY(pauseAndRest(screen));
    }

    // Enter held on PUT OFFLINE for 3 s pauses once and leaves the event offline: no start, no
    // dialog.
    void heldEnterOnPutOfflinePausesOnce()
    {
        EventScreen *screen = openOnline201();
        QVERIFY(screen);
        button(screen)->setFocus(Qt::TabFocusReason);
        app->hold(Qt::Key_Return, 3000ms);
        QVERIFY(backToPutOnline(screen));
        app->settle();
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/pause")), 1);
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/play")), 1);
        QVERIFY(!app->find(QStringLiteral("putOnlineEventDialog")));
        QCOMPARE(event(201).status(), 0);
        QCOMPARE(button(screen)->text(), en(EventScreen::kStartKey));
    }

    // A double click on PUT OFFLINE pauses, and its second click does not open the put-online
    // dialog of the button the first one made.
    void doubleClickOnPutOfflinePausesOnly()
    {
        EventScreen *screen = openOnline201();
        QVERIFY(screen);
        app->doubleClick(button(screen));
        QVERIFY(backToPutOnline(screen));
        app->settle();
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/pause")), 1);
        QVERIFY(!app->find(QStringLiteral("putOnlineEventDialog")));
        QCOMPARE(event(201).status(), 0);
    }

    // The button that has just changed what it does (PUT OFFLINE became PUT ONLINE) ignores a
    // click within the double-click interval; after it, the click opens the dialog.
    void clickRightAfterTheButtonChangedDoesNothing()
    {
        EventScreen *screen = openOnline201();
        QVERIFY(screen);
        app->click(button(screen));
        QVERIFY(backToPutOnline(screen));
        QVERIFY(app->waitUntil([&] { return button(screen)->text() == en(EventScreen::kStartKey); }));
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        app->advance(milliseconds(interval / 2));
        app->click(button(screen));
        app->settle();
        QVERIFY(!app->find(QStringLiteral("putOnlineEventDialog")));
        QVERIFY(openPutOnlineDialog(screen));
    }

    // A press disables the button at once: a second press in the same turn of the event loop
    // finds it busy. PUT ONLINE opens one dialog; PUT OFFLINE sends one pause.
    void secondPressInTheSameTurnFindsTheButtonBusy()
    {
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        clickTwiceAtOnce(button(screen));
        QVERIFY(app->waitUntil([&] { return app->find(QStringLiteral("putOnlineEventDialog")) != nullptr; }));
        app->settle();
        QCOMPARE(putOnlineDialogs(), 1);
        app->press(Qt::Key_Return);
        QVERIFY(app->runUntil([&] { return type() == SingleEventTypeState::put_offline && !app->shell()->isOverlayActive(); }));
        app->advance(1000ms);

        clickTwiceAtOnce(button(screen));
        QVERIFY(backToPutOnline(screen));
        app->settle();
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/pause")), 1);
        QVERIFY(!app->find(QStringLiteral("putOnlineEventDialog")));
    }

    // A double click on PUT ONLINE opens the dialog, and its second click lands on the dialog's
    // barrier without closing it.
    void doubleClickOnPutOnlineKeepsTheDialog()
    {
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        app->doubleClick(button(screen));
        app->settle();
        QVERIFY(app->find(QStringLiteral("putOnlineEventDialog")));
        QVERIFY(button(screen)->isLoading());
        // A click on the barrier afterwards closes it as before.
        QWidget *dialog = app->find(QStringLiteral("putOnlineEventDialog"));
        QTest::mouseClick(dialog->parentWidget()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(app->waitUntil([&] { return !app->find(QStringLiteral("putOnlineEventDialog")); }));
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/play")), 0);
    }

    // A start the back end refuses: its message, the overlay gone, the button as it was.
    void refusedStartKeepsTheButton_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<json>("body");
        QTest::addColumn<QString>("key");
        QTest::newRow("already online") << 409 << errorBody("EVENT_ALREADY_ONLINE") << EventScreen::kAlreadyStartedKey;
        QTest::newRow("other failure") << 500 << json() << EventScreen::kTryAgainKey;
    }
    void refusedStartKeepsTheButton()
    {
        QFETCH(int, status);
        QFETCH(json, body);
        QFETCH(QString, key);
        QVERIFY(startAtHome());
        app->server().answer("POST", QStringLiteral("/v1/events/admin/play"), status, body);
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        QVERIFY(openPutOnlineDialog(screen));
        app->press(Qt::Key_Return);
        QVERIFY(app->runUntil([&] { return !app->messages().isEmpty() && !app->shell()->isOverlayActive(); }));
        QCOMPARE(app->messages(), QStringList{QStringLiteral("error: ") + en(key)});
        QCOMPARE(type(), SingleEventTypeState::put_online);
        QCOMPARE(progress(), SingleEventButtonState::success);
        QVERIFY(app->waitUntil([&] { return !button(screen)->isLoading(); }));
        QCOMPARE(button(screen)->text(), en(EventScreen::kStartKey));
        // The service stops its advertising after the refusal; the test ends once it has.
        QVERIFY(app->runUntil([&] { return app->container().read(qrvNetworkStateProvider).mode == QrvNetworkMode::offline; }));
        app->advance(500ms);
    }

    // The back end starts the event and the radio does not advertise it: the start fails as a
    // whole with the retry message. The event is paused again on the back end and PUT ONLINE can
    // be pressed again; should that pause be refused too, the event stays online as this
    // installation's, and its PUT OFFLINE takes it offline.
    void advertisingRefusedFailsTheStart_data()
    {
        QTest::addColumn<int>("pauseStatus");
        QTest::newRow("paused again") << 200;
        QTest::newRow("pause refused too") << 500;
    }
    void advertisingRefusedFailsTheStart()
    {
        QFETCH(int, pauseStatus);
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        const auto radio = std::dynamic_pointer_cast<ble::SimulatedRadio>(ble::Radio::shared());
        QVERIFY(radio);
        radio->setAdvertiserFailure(ble::RadioError{QStringLiteral("advertise-failed"), QStringLiteral("busy"), {}});
        const QString pause = QStringLiteral("/v1/events/admin/pause");
        if (pauseStatus != 200)
            app->server().answer("POST", pause, pauseStatus, errorBody("INTERNAL_ERROR"));
        QVERIFY(openPutOnlineDialog(screen));
        app->press(Qt::Key_Return);
        QVERIFY(app->runUntil([&] { return !app->messages().isEmpty() && !app->shell()->isOverlayActive(); }));
        radio->setAdvertiserFailure(std::nullopt);
        QCOMPARE(app->messages(), QStringList{QStringLiteral("error: ") + en(EventScreen::kTryAgainKey)});
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/play")), 1);
        QCOMPARE(requests(pause), 1);
        // Nothing of the event is on the air, and the console runs no event (its proximity token,
        // which the service's first start put off, may go on the air now).
        const auto onAir = radio->currentAdvertisement();
        QVERIFY(!onAir || !onAir->data.serviceUuid.value_or(QString()).startsWith(QLatin1String("6868")));
        QVERIFY(app->container().read(qrvNetworkStateProvider).mode != QrvNetworkMode::eventAdmin);
        QVERIFY(!app->container().read(qrvNetworkStateProvider).eventId);
        CustomButton *action = button(screen);
        if (pauseStatus == 200) {
            QCOMPARE(event(201).status(), 0);
            QVERIFY(app->waitUntil([&] { return !action->isLoading() && !action->isDisabled(); }));
            QCOMPARE(action->text(), en(EventScreen::kStartKey));
            return;
        }
        QCOMPARE(event(201).status(), 4);
        app->advance(10000ms); // the refresh shows the event online, as this installation's
        QVERIFY(app->runUntil([&] { return action->text() == en(EventScreen::kPauseKey) && !action->isDisabled(); }));
        // Beyond the double-click interval that the button's change opened.
        app->advance(milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
        app->click(action);
        QVERIFY(app->runUntil([&] { return event(201).status() == 0; }));
        QVERIFY(app->runUntil([&] { return action->text() == en(EventScreen::kStartKey); }));
    }

    // An event this installation left online in an earlier run (the console quit, or crashed,
    // while it ran): after the start its screen offers PUT OFFLINE, which takes it offline on the
    // back end; nothing goes on the air for it. One that another installation put online offers
    // PUT OFFLINE that cannot be pressed.
    void eventLeftOnlineByThisInstallation_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::newRow("put online here") << true;
        QTest::newRow("put online on another installation") << false;
    }
    void eventLeftOnlineByThisInstallation()
    {
        QFETCH(bool, ours);
        const QString installation = QStringLiteral("5d0c2f8e-41b7-4e2a-9c3d-6a8b1e7f0d24");
        app->storeValue(QStringLiteral("deviceInstallationUuidKey"), installation.toStdString());
        const QString player = ours ? installation : QStringLiteral("0c4f7a4e-0000-4000-8000-000000000000");
        event(201).data["status"] = 4;
        event(201).data["last_admin_device_uuid"] = player.toStdString();
        event(201).playingDevice = player;
        event(201).statusBeforePlay = 0;
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        CustomButton *action = button(screen);
        QCOMPARE(action->text(), en(EventScreen::kPauseKey));
        QCOMPARE(action->isDisabled(), !ours);
        app->click(action);
        app->settle();
        if (!ours) {
            QCOMPARE(requests(QStringLiteral("/v1/events/admin/pause")), 0);
            QCOMPARE(event(201).status(), 4);
            return;
        }
        QVERIFY(app->runUntil([&] { return event(201).status() == 0; }));
        QVERIFY(app->runUntil([&] { return action->text() == en(EventScreen::kStartKey) && !action->isDisabled(); }));
        QVERIFY(app->messages().isEmpty());
        // Its pause brought the network service into being, which advertises its own proximity
        // token; nothing of the event went on the air.
        const auto radio = std::dynamic_pointer_cast<ble::SimulatedRadio>(ble::Radio::shared());
        for (const tk::BleAdvertiseRequest &sent : radio->advertisements())
            QVERIFY(!sent.data.serviceUuid.value_or(QString()).startsWith(QLatin1String("6868")));
    }

    // PUT OFFLINE whose pause the back end refuses as the member's session ends (a 401: the token
    // is no longer accepted), on the event this console runs and on one this installation left
    // online: the login screen opens, the member is told that the event is still online, and
    // after the next sign-in its screen takes it offline.
    void pauseRefusedWithTheSessionIsTold_data()
    {
        QTest::addColumn<bool>("runsHere");
        QTest::newRow("the event this console runs") << true;
        QTest::newRow("an event left online by this installation") << false;
    }
    void pauseRefusedWithTheSessionIsTold()
    {
        QFETCH(bool, runsHere);
        EventScreen *screen = nullptr;
        if (runsHere) {
            screen = openOnline201();
        } else {
            const QString installation = QStringLiteral("5d0c2f8e-41b7-4e2a-9c3d-6a8b1e7f0d24");
            app->storeValue(QStringLiteral("deviceInstallationUuidKey"), installation.toStdString());
            event(201).data["status"] = 4;
            event(201).data["last_admin_device_uuid"] = installation.toStdString();
            event(201).playingDevice = installation;
            event(201).statusBeforePlay = 0;
            if (startAtHome())
                screen = openLoaded(201);
        }
        QVERIFY(screen);
        CustomButton *action = button(screen);
        QVERIFY(app->waitUntil([&] { return action->text() == en(EventScreen::kPauseKey) && !action->isDisabled(); }));
        const QString pause = QStringLiteral("/v1/events/admin/pause");
        app->server().answer("POST", pause, 401, errorBody("UNAUTHENTICATED"), 0);
        app->click(action);
        QVERIFY(app->runUntil([&] { return app->currentRoute() == QLatin1String("/login_screen") && !app->isSignedIn(); }));
        const QString tryAgain = QStringLiteral("error: ") + en(EventScreen::kTryAgainKey);
        QVERIFY(app->runUntil([&] { return app->messages().contains(tryAgain); }));
        app->settle();
        QCOMPARE(app->messages().count(tryAgain), 1);
        QCOMPARE(event(201).status(), 4);
        // Nothing of the event on the air (the proximity token may be).
        const auto radio = std::dynamic_pointer_cast<ble::SimulatedRadio>(ble::Radio::shared());
        QVERIFY(radio);
        const auto onAir = radio->currentAdvertisement();
        QVERIFY(!onAir || !onAir->data.serviceUuid.value_or(QString()).startsWith(QLatin1String("6868")));

        app->server().server()->clearScripts();
        QVERIFY(app->signInOnTheLoginScreen(harness::Staff::complete));
        QVERIFY(app->open(QStringLiteral("/event_screen"), QVariant::fromValue(EventIdentifier(201))));
        auto *next = app->find<EventScreen>(QStringLiteral("/event_screen"));
        QVERIFY(next && next != screen && app->runUntil([&] { return next->shownEvent().has_value(); }));
        app->settle();
        CustomButton *again = button(next);
        QVERIFY(app->waitUntil([&] { return again->text() == en(EventScreen::kPauseKey) && !again->isDisabled(); }));
        app->click(again);
        QVERIFY(app->runUntil([&] { return event(201).status() == 0; }));
    }

    // A pause that fails: the retry message, and the button stays PUT OFFLINE.
    void failedPauseKeepsPutOffline()
    {
        app.reset();
        app = std::make_unique<AppHarness>();
        app->addOverride(qrvNetworkServiceProvider.overrideWith(
            [](tk::Ref &) -> std::shared_ptr<QrvNetworkService> { throw std::runtime_error("no radio"); }));
        QVERIFY(startAtHome());
        setMode(QrvNetworkMode::eventAdmin);
        EventScreen *screen = openLoaded(209); // online, started two hours ago
        QVERIFY(screen);
        CustomButton *action = button(screen);
        QCOMPARE(action->text(), en(EventScreen::kPauseKey));
        app->click(action);
        QVERIFY(app->waitUntil([&] { return !app->messages().isEmpty(); }));
        QCOMPARE(app->messages(), QStringList{QStringLiteral("error: ") + en(EventScreen::kTryAgainKey)});
        QCOMPARE(progress(), SingleEventButtonState::error);
        QCOMPARE(type(), SingleEventTypeState::put_offline);
        QVERIFY(app->waitUntil([&] { return !action->isLoading(); }));
        QCOMPARE(action->text(), en(EventScreen::kPauseKey));
        QVERIFY(!action->isDisabled());
    }

    // The back end refuses the pause of the event this console runs: the advertising stops all the
    // same, the staff member is told, and PUT OFFLINE stays, also after the next refresh, so that
    // the pause can be tried again; the second try takes the event offline.
    void refusedPauseCanBeTriedAgain_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("server error") << QStringLiteral("500");
        QTest::newRow("proxy's HTML page") << QStringLiteral("503 html");
        QTest::newRow("connection dropped") << QStringLiteral("closed");
    }
    void refusedPauseCanBeTriedAgain()
    {
        QFETCH(QString, refusal);
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        QVERIFY(openPutOnlineDialog(screen));
        app->press(Qt::Key_Return);
        QVERIFY(app->runUntil([&] { return type() == SingleEventTypeState::put_offline && !app->shell()->isOverlayActive(); }));
        CustomButton *action = button(screen);
        QVERIFY(app->waitUntil([&] { return action->text() == en(EventScreen::kPauseKey) && !action->isDisabled(); }));
        QVERIFY(advertising());

        const QString pause = QStringLiteral("/v1/events/admin/pause");
        if (refusal == u"500")
            app->server().answer("POST", pause, 500, errorBody("INTERNAL_ERROR"), 0);
        else if (refusal == u"503 html")
            app->server().answerRaw("POST", pause, 503, "<html><body>Service Unavailable</body></html>", "text/html", 0);
        else
            app->server().closeConnection("POST", pause, 0);
        app->click(action);
        QVERIFY(app->runUntil([&] { return !app->messages().isEmpty(); }));
        QCOMPARE(app->messages(), QStringList{QStringLiteral("error: ") + en(EventScreen::kTryAgainKey)});
        QCOMPARE(progress(), SingleEventButtonState::error);
        QCOMPARE(type(), SingleEventTypeState::put_offline);
        QCOMPARE(event(201).status(), 4); // still online on the back end
        QVERIFY(app->runUntil([&] { return !advertising(); }));
        QVERIFY(app->container().read(qrvNetworkStateProvider).mode == QrvNetworkMode::offline);
        QVERIFY(app->waitUntil([&] { return !action->isLoading(); }));
        QCOMPARE(action->text(), en(EventScreen::kPauseKey));
        QVERIFY(!action->isDisabled());

        // The refresh finds the event still online: PUT OFFLINE can still be pressed.
        const int fetched = requests(kEventPath);
        app->advance(10000ms);
        QVERIFY(app->runUntil([&] { return requests(kEventPath) > fetched; }));
        app->settle();
        QCOMPARE(type(), SingleEventTypeState::put_offline);
        QCOMPARE(app->container().read(buttonAdminStatusProvider), ButtonAdminStatusState::enabled);
        QCOMPARE(action->text(), en(EventScreen::kPauseKey));
        QVERIFY(!action->isDisabled());

        app->server().server()->clearScripts();
        const int pauses = requests(pause);
        app->click(action);
        QVERIFY(app->runUntil([&] { return type() == SingleEventTypeState::put_online; }));
        QCOMPARE(requests(pause), pauses + 1);
        QCOMPARE(event(201).status(), 0);
        QCOMPARE(progress(), SingleEventButtonState::success);
        QVERIFY(app->waitUntil([&] { return action->text() == en(EventScreen::kStartKey) && !action->isDisabled(); }));
        QCOMPARE(app->messages().size(), 1);
    }

    // PUT OFFLINE answered with a 200 that is not the pause's answer: the console takes the event
    // as paused (a 200 is a success) and stops its advertising, but the back end still holds it
    // online as this installation's, so the event fetched again offers PUT OFFLINE, pressable, also
    // after the refresh, and a second pause takes it offline.
    void misansweredPauseLeavesThePauseToHand_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("mediaType");
        QTest::newRow("HTML page") << QByteArray("<html><body>OK</body></html>") << QByteArray("text/html");
        QTest::newRow("another answer") << QByteArray(R"({"data":{"event_id":"201","status":"0"}})")
                                        << QByteArray("application/json");
    }
    void misansweredPauseLeavesThePauseToHand()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, mediaType);
        EventScreen *screen = openOnline201();
        QVERIFY(screen);
        CustomButton *action = button(screen);

        const QString pause = QStringLiteral("/v1/events/admin/pause");
        app->server().answerRaw("POST", pause, 200, body, mediaType);
        app->click(action);
        QVERIFY(app->runUntil([&] { return progress() == SingleEventButtonState::success && !advertising(); }));
        QCOMPARE(requests(pause), 1);
        QVERIFY(app->messages().isEmpty()); // a 200 is a success
        QCOMPARE(event(201).status(), 4); // the back end did not pause it
        QVERIFY(app->container().read(qrvNetworkStateProvider).mode != QrvNetworkMode::eventAdmin);

        app->advance(10000ms);
        app->settle();
        QCOMPARE(type(), SingleEventTypeState::put_offline);
        QCOMPARE(action->text(), en(EventScreen::kPauseKey));
        QVERIFY(!action->isDisabled());
        app->click(action);
        QVERIFY(app->runUntil([&] { return event(201).status() == 0; }));
        QCOMPARE(requests(pause), 2);
        QVERIFY(app->runUntil([&] { return action->text() == en(EventScreen::kStartKey) && !action->isDisabled(); }));
        QVERIFY(!advertising());
    }

    // After a refused pause the back end takes the event offline by itself: the refresh shows PUT
    // ONLINE again, and there is no pause left to try.
    void refusedPauseEndsWhenTheEventIsOffline()
    {
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        QVERIFY(openPutOnlineDialog(screen));
        app->press(Qt::Key_Return);
        QVERIFY(app->runUntil([&] { return type() == SingleEventTypeState::put_offline && !app->shell()->isOverlayActive(); }));
        app->server().answer("POST", QStringLiteral("/v1/events/admin/pause"), 500, json());
        app->click(button(screen));
        QVERIFY(app->runUntil([&] { return !app->messages().isEmpty() && !advertising(); }));

        event(201).data["status"] = 0;
        app->advance(10000ms);
        QVERIFY(app->runUntil([&] { return type() == SingleEventTypeState::put_online; }));
        app->settle();
        QCOMPARE(button(screen)->text(), en(EventScreen::kStartKey));
        QVERIFY(!button(screen)->isDisabled());
    }

    // The hours box shows the times the event has, and nothing for a missing one.
    void infoBoxesShowWhatTheEventHas_data()
    {
        QTest::addColumn<QString>("startTime");
        QTest::addColumn<QString>("endTime");
        QTest::addColumn<QString>("hours");
        QTest::newRow("both") << QStringLiteral("09:00:00") << QStringLiteral("23:30") << QStringLiteral("09:00 | 23:30");
        QTest::newRow("start only") << QStringLiteral("09") << QString() << QStringLiteral("09:00");
        QTest::newRow("end only") << QString() << QStringLiteral("23:30:00") << QStringLiteral("23:30");
        QTest::newRow("neither") << QString() << QString() << QString();
    }
    void infoBoxesShowWhatTheEventHas()
    {
        QFETCH(QString, startTime);
        QFETCH(QString, endTime);
        QFETCH(QString, hours);
        QVERIFY(startAtHome());
        auto &record = event(204).data; // reserved, from 06:00 to 12:00 today
        for (const auto &[key, value] : {std::pair{"start_time", startTime}, std::pair{"end_time", endTime}}) {
            if (value.isNull())
                record.erase(key);
            else
                record[key] = value.toStdString();
        }
        EventScreen *screen = openLoaded(204);
        QVERIFY(screen);
        auto *boxes = screen->findChild<EventInfoBoxes *>();
        QVERIFY(boxes->isVisible());
        QCOMPARE(boxes->hours()->text(), hours);
        QCOMPARE(boxes->dates()->text(), QStringLiteral("2026-01-01 | 2026-01-01"));
        QCOMPARE(boxes->reservedPublic()->text(), en(ReservedPublicStats::kReservedKey));
        QCOMPARE(boxes->address()->text(), QString::fromStdString(record["address"].get<std::string>()));
    }

    // A change of language reaches the button, the info boxes and the dialogs opened afterwards.
    void textsFollowTheLanguage()
    {
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(204); // reserved
        QVERIFY(screen);
        app->shell()->setLocale(tk::Locale(QStringLiteral("it")));
        const auto it = [](const QString &key) { return AppLocalization::translate(key, QStringLiteral("it")); };
        QVERIFY(it(EventScreen::kStartKey) != en(EventScreen::kStartKey));
        QCOMPARE(button(screen)->text(), it(EventScreen::kStartKey));
        QCOMPARE(screen->findChild<EventInfoBoxes *>()->reservedPublic()->text(), it(ReservedPublicStats::kReservedKey));
        QVERIFY(openPutOnlineDialog(screen));
        QCOMPARE(app->find<CustomButton>(PutOnlineEventDialog::kStartKey)->text(), it(PutOnlineEventDialog::kStartKey));
    }

    // The statistics dialog: "–" without statistics, the counters capped at "9999+".
    void statisticsDialog_data()
    {
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<json>("body");
        QTest::addColumn<QStringList>("counters"); // members, present, likes, checks
        const QString dash = QStringLiteral("–");
        QTest::newRow("before the first answer") << 0 << json() << QStringList{dash, dash, dash, dash};
        QTest::newRow("after a failed fetch") << 500 << json() << QStringList{dash, dash, dash, dash};
        const json capped = {{"data",
                              {{"event_score", nullptr}, {"likes_count", nullptr}, {"checks_count", nullptr},
                               {"participants_count", 3}, {"participants_online_count", 9999},
                               {"participants_met_count", 0}, {"applied_checks_count", 0},
                               {"received_checks_count", 0}, {"subscribers_count", 10000}}}};
        QTest::newRow("counters") << 200 << capped
                                  << QStringList{QStringLiteral("9999+"), QStringLiteral("9999"), dash, QStringLiteral("0")};
    }
    void statisticsDialog()
    {
        QFETCH(int, status);
        QFETCH(json, body);
        QFETCH(QStringList, counters);
        QVERIFY(startAtHome());
        if (status == 0)
            app->server().noAnswer("POST", kStatsPath, 0);
        else
            app->server().answer("POST", kStatsPath, status, body, 0);
        EventScreen *screen = open(201);
        QVERIFY(screen);
        QVERIFY(app->waitUntil([&] { return screen->shownEvent() && requests(kStatsPath) == 1; }));
        app->waitUntil([] { return false; }, 200ms); // the statistics' answer, if any, arrives
        QCOMPARE(screen->statistics().has_value(), status == 200);
        app->click(app->find(QStringLiteral("statisticsControl")));
        QVERIFY(app->waitUntil([&] { return app->find(QStringLiteral("eventStatisticsDialog")); }));
        QStringList shown;
        for (const char *box : {"membersTotalStats", "presentMembersStats", "likeStats", "checksStats"})
            shown << app->find<EventStatisticBox>(QString::fromLatin1(box))->valueText();
        QCOMPARE(shown, counters);
        app->click(app->find(QStringLiteral("closeControl")));
        QVERIFY(app->waitUntil([&] { return !app->find(QStringLiteral("eventStatisticsDialog")); }));
        QCOMPARE(app->currentRoute(), kRoute);
    }

    // Banners and a member's picture that fail (beyond the size limit, or refused) show the
    // error glyph and are asked for once, however often the carousel comes back to them (and the
    // events grid showed the first banner before).
    void failedPicturesAreAskedForOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("length");
        QTest::newRow("beyond the limit") << 200 << PictureDownload::kMaxBytes + 1;
        QTest::newRow("not found") << 404 << qint64(9);
    }
    void failedPicturesAreAskedForOnce()
    {
        QFETCH(int, status);
        QFETCH(qint64, length);
        QByteArray body(length, '\0');
        body.replace(0, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));
        const QStringList paths = {QStringLiteral("/media/event-203-banner-0.png"),
                                   QStringLiteral("/media/event-203-banner-1.png"),
                                   QStringLiteral("/media/member-5052.png")};
        for (const QString &path : paths)
            app->server().answerRaw("GET", path, status, body, "image/png", 0);
        QVERIFY(startAtHome());
        EventScreen *screen = openLoaded(203);
        QVERIFY(screen);
        const auto memberPicture = [&]() -> CircularCachedNetworkImage * {
            for (auto *image : screen->findChildren<CircularCachedNetworkImage *>())
                if (image->imageUrl().endsWith(paths.at(2)))
                    return image;
            return nullptr;
        };
        const auto bannersFailed = [&] {
            const auto banners = screen->findChildren<CustomCachedNetworkImage *>(QStringLiteral("banner"));
            return !banners.isEmpty() && std::all_of(banners.begin(), banners.end(), [](auto *banner) {
                return banner->state() == CustomCachedNetworkImage::State::Failed;
            });
        };
        QVERIFY(app->runUntil([&] {
            return bannersFailed() && memberPicture()
                && memberPicture()->state() == CircularCachedNetworkImage::State::Failed;
        }, 20000ms));
        for (int turn = 0; turn < 4; ++turn) {
            app->advance(4000ms);
            QVERIFY(bannersFailed());
        }
        for (const QString &path : paths)
            QCOMPARE(requests(path), 1);
    }

    // The picture: the members column's own background, the gold button, the banner's rounded
    // corner over the page.
    void pictureOfTheScreen_data()
    {
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::addColumn<QColor>("page");
        QTest::addColumn<QColor>("column");
        QTest::newRow("light") << tk::ThemeMode::Light << QColor(ColorConstant::whiteA700())
                               << QColor(ColorConstant::selectGoldQuorvin());
        QTest::newRow("dark") << tk::ThemeMode::Dark << QColor(0x21, 0x21, 0x21)
                              << QColor(ColorConstant::blackLightQuorvin());
    }
    void pictureOfTheScreen()
    {
        QFETCH(tk::ThemeMode, mode);
        QFETCH(QColor, page);
        QFETCH(QColor, column);
        QVERIFY(startAtHome(mode));
        EventScreen *screen = openLoaded(201);
        QVERIFY(screen);
        QCOMPARE(screen->iconColor(), mode == tk::ThemeMode::Dark ? ColorConstant::whiteA700() : ColorConstant::greyQuorvin());
        const QImage picture = app->render();
        QCOMPARE(picture.pixelColor(1000, 400), column);
        QCOMPARE(picture.pixelColor(2, 400), page); // the gap before the left column
        CustomButton *action = button(screen);
        const QRectF face = action->faceRect().translated(action->mapTo(&app->window(), QPoint(0, 0)));
        QCOMPARE(picture.pixelColor(int(face.left()) + 12, int(face.center().y())), ColorConstant::goldQuorvin());
        auto *banner = screen->findChild<EventBanner *>();
        const QPoint corner = banner->mapTo(&app->window(), QPoint(1, 1));
        QCOMPARE(picture.pixelColor(corner), page);
        QVERIFY(picture.pixelColor(corner + QPoint(40, 40)) != page); // the placeholder picture
        QCOMPARE(banner->width(), 360);
        auto *badge = screen->findChild<EventCategoryBadge *>();
        const QPoint badgeAt = badge->mapTo(&app->window(), QPoint(0, 0)) - banner->mapTo(&app->window(), QPoint(0, 0));
        QCOMPARE(badgeAt.y(), 329); // 360 less 31.5, rounded
        QCOMPARE(badgeAt.x() + badge->width() / 2, 180);
    }
};

QTEST_MAIN(TestEventScreen)
#include "tst_event_screen.moc"
