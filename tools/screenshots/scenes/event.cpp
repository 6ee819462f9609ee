// The event screen: loading, loaded with none, one and three banners, the statistics dialog, the
// put-online dialog, the overlay while the event is put online and a pause the back end refused;
// the sign-out that waits for the event's pause, and the event its refused pause left online, after
// the next sign-in; its members panel loading, empty, listing and searching.

#include "scene.h"

#include "back_end.h"
#include "core/providers/single_event_provider.h"
#include "features/event/views/event_screen.h"
#include "features/event/widgets/members_section.h"
#include "features/event/widgets/simply_search_bar.h"

#include <tk/shell/shell.h>

#include <QLineEdit>
#include <QVariant>

namespace {

const QString kHome = QStringLiteral("/home_screen");
const QString kEventScreen = QStringLiteral("/event_screen");
const QString kPausePath = QStringLiteral("/v1/events/admin/pause");

devserver::BackEnd::Event &event(harness::AppHarness &app, qint64 id)
{
    return *app.server().server()->backEnd().eventById(id);
}

EventScreen *screen(harness::AppHarness &app)
{
    return app.find<EventScreen>(kEventScreen);
}

// From the home screen, opens the screen of event `id` and waits until it shows the event and its
// button (the one labelled `buttonKey`).
bool openEvent(harness::AppHarness &app, qint64 id, const QString &buttonKey = EventScreen::kStartKey)
{
    if (!app.open(kEventScreen, QVariant::fromValue(EventIdentifier(id))))
        return false;
    return app.waitUntil([&] {
        app.advance(harness::milliseconds(16));
        EventScreen *s = screen(app);
        return s && s->shownEvent() && s->statistics() && app.find(buttonKey);
    });
}

// Opens the screen of event 201 and presses its PUT ONLINE: the put-online dialog shows.
bool openPutOnlineDialog(harness::AppHarness &app)
{
    if (!openEvent(app, 201))
        return false;
    app.click(app.find(EventScreen::kStartKey));
    return app.waitUntil([&] { return app.find(QStringLiteral("putOnlineEventDialog")) != nullptr; });
}

// Puts event 201 online on its screen (the dialog's start pressed) and waits until the button is
// PUT OFFLINE and the overlay is gone.
bool putOnline(harness::AppHarness &app)
{
    if (!openPutOnlineDialog(app))
        return false;
    app.press(Qt::Key_Return);
    return app.runUntil([&] {
        QWidget *pause = app.find(EventScreen::kPauseKey);
        return pause && pause->isEnabled() && !app.shell()->isOverlayActive();
    });
}

// Puts event 201 online, goes back home and signs out from the menu.
bool signOutWithTheEventOnline(harness::AppHarness &app)
{
    if (!putOnline(app))
        return false;
    app.click(app.find(QStringLiteral("backControl")));
    if (!app.waitForRoute(kHome))
        return false;
    app.settle();
    app.click(app.find(QStringLiteral("menu-bars.logout")));
    app.click(app.find(QStringLiteral("confirm")));
    return true;
}

MembersSection *members(harness::AppHarness &app)
{
    return app.find<MembersSection>(QStringLiteral("membersSection"));
}

// Lets the member list's wait of 500 ms pass and waits for the answer that follows `before`
// requests of it.
bool membersListed(harness::AppHarness &app, std::size_t before = 0)
{
    const QString path = QStringLiteral("/v1/events/admin/getUsersEvent");
    app.advance(harness::milliseconds(600));
    return app.waitUntil([&] {
        return app.server().requestsTo(path).size() > before && members(app)
            && members(app)->listState() != MembersSection::ListState::Loading;
    });
}

// Event 204 with three banners (and no icon of its own, so the category icon shows).
void threeBanners(harness::AppHarness &app)
{
    nlohmann::json media = nlohmann::json::array();
    for (int i = 0; i < 3; ++i)
        media.push_back({{"id", 99000 + i}, {"collection_name", "banners"},
                         {"original_url", "@base/media/scene-banner-" + std::to_string(i) + ".png"},
                         {"preview_url", "@base/media/scene-banner-" + std::to_string(i) + "-preview.png"},
                         {"order_column", i + 1}});
    auto &e = event(app, 204);
    e.data["media"] = media;
}

// Event 204 with a name, a description and an address longer than their room.
void longTexts(harness::AppHarness &app)
{
    auto &e = event(app, 204);
    e.data["name"] = "Mercatino vintage e antiquariato del quartiere, con musica dal vivo, laboratori per bambini, "
                     "degustazioni e una lotteria di beneficenza fino a tarda sera";
    std::string description;
    for (int i = 0; i < 8; ++i)
        description += "Bancarelle di abiti, dischi, libri e oggetti di design dagli anni Cinquanta a oggi. ";
    e.data["description"] = description;
    e.data["address"] = "Piazza Maggiore angolo via dell'Archiginnasio, portico del Pavaglione, 40124 Bologna BO, Italia";
}

} // namespace

QRV_SCENE(event_loading, {
    .name = "event-loading",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare = [](harness::AppHarness &app) { app.server().noAnswer("GET", QStringLiteral("/v1/events/201"), 0); },
    .show = [](harness::AppHarness &app) { return app.open(kEventScreen, QVariant::fromValue(EventIdentifier(201))); },
})

// No banners: the placeholder picture; the event's own icon; a description.
QRV_SCENE(event_loaded, {
    .name = "event-loaded",
    .staff = harness::Staff::complete,
    .route = kHome,
    .show = [](harness::AppHarness &app) { return openEvent(app, 201); },
})

QRV_SCENE(event_one_banner, {
    .name = "event-one-banner",
    .staff = harness::Staff::complete,
    .route = kHome,
    .show = [](harness::AppHarness &app) { return openEvent(app, 202); },
})

QRV_SCENE(event_three_banners, {
    .name = "event-three-banners",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare = threeBanners,
    .show = [](harness::AppHarness &app) { return openEvent(app, 204); },
})

QRV_SCENE(event_long_texts, {
    .name = "event-long-texts",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare = longTexts,
    .show = [](harness::AppHarness &app) { return openEvent(app, 204); },
})

QRV_SCENE(event_statistics, {
    .name = "event-statistics",
    .staff = harness::Staff::complete,
    .route = kHome,
    .show =
        [](harness::AppHarness &app) {
            if (!openEvent(app, 201))
                return false;
            app.click(app.find(QStringLiteral("statisticsControl")));
            return app.find(QStringLiteral("eventStatisticsDialog")) != nullptr;
        },
})

QRV_SCENE(event_put_online, {
    .name = "event-put-online",
    .staff = harness::Staff::complete,
    .route = kHome,
    .show = [](harness::AppHarness &app) { return openPutOnlineDialog(app); },
})

QRV_SCENE(event_overlay, {
    .name = "event-overlay",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare =
        [](harness::AppHarness &app) { app.server().noAnswer("POST", QStringLiteral("/v1/events/admin/play"), 0); },
    .show =
        [](harness::AppHarness &app) {
            if (!openPutOnlineDialog(app))
                return false;
            app.press(Qt::Key_Return);
            return app.waitUntil([&] { return app.shell()->isOverlayActive(); });
        },
})

// Event 201 online on this console, its pause refused by the back end: the retry message, and the
// button still PUT OFFLINE.
QRV_SCENE(event_pause_refused, {
    .name = "event-pause-refused",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare = [](harness::AppHarness &app) { app.server().answer("POST", kPausePath, 500, nlohmann::json(), 0); },
    .show =
        [](harness::AppHarness &app) {
            if (!putOnline(app))
                return false;
            app.click(app.find(EventScreen::kPauseKey));
            return app.runUntil([&] { return !app.messages().isEmpty(); });
        },
})

// Event 201 online on this console and the back end slow to answer its pause: the sign-out from
// the menu waits for it, its entry turning.
QRV_SCENE(home_signing_out, {
    .name = "home-signing-out",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare = [](harness::AppHarness &app) { app.server().noAnswer("POST", kPausePath, 0); },
    .show =
        [](harness::AppHarness &app) {
            return signOutWithTheEventOnline(app)
                && app.runUntil([&] { return !app.server().requestsTo(kPausePath).empty(); });
        },
    .settle = harness::milliseconds(300),
})

// The sign-out's pause of event 201 refused by the back end; the same member signs in again: the
// event's screen offers PUT OFFLINE, which takes it offline from here.
QRV_SCENE(event_left_online, {
    .name = "event-left-online",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare = [](harness::AppHarness &app) { app.server().answer("POST", kPausePath, 500, nlohmann::json(), 1); },
    .show =
        [](harness::AppHarness &app) {
            if (!signOutWithTheEventOnline(app)
                || !app.runUntil([&] { return app.currentRoute() == QLatin1String("/login_screen"); }))
                return false;
            app.advance(harness::milliseconds(4000)); // the sign-out's message goes
            return app.signInOnTheLoginScreen(harness::Staff::complete) && openEvent(app, 201, EventScreen::kPauseKey)
                && app.waitUntil([&] { return app.find(EventScreen::kPauseKey)->isEnabled(); });
        },
})

QRV_SCENE(event_members_loading, {
    .name = "event-members-loading",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare =
        [](harness::AppHarness &app) {
            app.server().noAnswer("POST", QStringLiteral("/v1/events/admin/getUsersEvent"), 0);
        },
    .show = [](harness::AppHarness &app) { return openEvent(app, 201); },
})

// Event 202 with its members gone.
QRV_SCENE(event_members_empty, {
    .name = "event-members-empty",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare = [](harness::AppHarness &app) { event(app, 202).members.clear(); },
    .show = [](harness::AppHarness &app) { return openEvent(app, 202) && membersListed(app); },
})

QRV_SCENE(event_members_list, {
    .name = "event-members-list",
    .staff = harness::Staff::complete,
    .route = kHome,
    .show = [](harness::AppHarness &app) { return openEvent(app, 201) && membersListed(app); },
})

QRV_SCENE(event_members_search, {
    .name = "event-members-search",
    .staff = harness::Staff::complete,
    .route = kHome,
    .show =
        [](harness::AppHarness &app) {
            if (!openEvent(app, 201) || !membersListed(app))
                return false;
            const std::size_t before = app.server().requestsTo(QStringLiteral("/v1/events/admin/getUsersEvent")).size();
            app.type(members(app)->searchBar()->field(), QStringLiteral("Ele"));
            return membersListed(app, before);
        },
})
