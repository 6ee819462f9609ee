// The events page of the home screen: loading, failed, empty and a page of cards.

#include "scene.h"

#include "admin_events_pages.h"
#include "core/widgets/custom_network_image.h"
#include "core/widgets/custom_shimmer.h"
#include "features/events/events_screen.h"

#include <tk/shell/shell.h>
#include <tk/views/lazy_grid_view.h>

#include <QScrollBar>

namespace {

using harness::AdminEventRow;
using harness::AppHarness;

// The home route: the events page is reached through the home screen, so every scene here starts
// from it.
const QString kHome = QStringLiteral("/home_screen");

// Looks only under the shell's current page, so it returns null while another route is shown or
// before the page exists; showContent checks for that on every poll.
EventsScreen *eventsScreen(AppHarness &app)
{
    return app.shell()->currentWidget()->findChild<EventsScreen *>();
}

// The page as the home screen shows it (its first page), past the reload's wait, until it shows
// `content` and every picture has arrived.
bool showContent(AppHarness &app, EventsScreen::Content content)
{
    // Settles start-up work first, then moves the clock 600 ms so that the first page's request
    // has gone out before polling begins.
    app.settle();
    app.advance(harness::milliseconds(600));
    // Both conditions are checked on every poll. A screen already showing the right content still
    // counts as not ready while any image loads, so the shot never catches a half-drawn card.
    return app.waitUntil([&] {
        EventsScreen *screen = eventsScreen(app);
        if (!screen || screen->content() != content)
            return false;
        // Only the Loading state holds the wait. An image in any other state counts as arrived.
        for (auto *image : screen->findChildren<CustomCachedNetworkImage *>())
            if (image->state() == CustomCachedNetworkImage::State::Loading)
                return false;
        return true;
    });
}

// Sets only id, status, name and address. Every other field keeps AdminEventRow's default unless
// mixedEvents overrides it.
AdminEventRow row(qint64 id, int status, QString name, QString address)
{
    AdminEventRow r;
    r.id = id;
    r.status = status;
    r.name = std::move(name);
    r.address = std::move(address);
    return r;
}

// Online, paused and suspended events among the others, with and without pictures.
std::vector<AdminEventRow> mixedEvents()
{
    // Nine rows in id order, so rows[0] is event 201 and rows[8] is event 209. The status numbers
    // are passed to the served page as they stand.
    std::vector<AdminEventRow> rows{
        row(201, 4, QStringLiteral("Aperitivo in terrazza"), QStringLiteral("Piazza del Duomo, Milano")),
        row(202, 5, QStringLiteral("Silent disco"), QStringLiteral("Via Roma 12, Torino")),
        row(203, 7, QStringLiteral("Jazz al tramonto"), QStringLiteral("Lungomare, Rimini")),
        row(204, 0, QStringLiteral("Festival dello street food e della birra artigianale"),
            QStringLiteral("Piazza Maggiore, Bologna, davanti alla basilica di San Petronio")),
        row(205, 4, QStringLiteral("Yoga al parco"), QStringLiteral("Campo de' Fiori, Roma")),
        row(206, 3, QStringLiteral("Quiz night"), QStringLiteral("Brick Lane, London")),
        row(207, 2, QStringLiteral("Degustazione vini"), QStringLiteral("Via Roma 12, Torino")),
        row(208, 5, QStringLiteral("Torneo di padel"), QStringLiteral("Lungomare, Rimini")),
        row(209, 0, QStringLiteral("Book club"), QStringLiteral("Piazza del Duomo, Milano")),
    };
    // Event 201 gets a banner, an icon and large counts (10000, 9999 and 1234), to show how its
    // card renders wide numbers.
    rows[0].banners = {QStringLiteral("@base/media/event-201-banner-0.png")};
    rows[0].iconId = 37;
    rows[0].likes = 10000;
    rows[0].subscribers = 9999;
    rows[0].checks = 1234;
    // Event 202 has both a category icon id and an icon of its own.
    rows[1].iconId = 45;
    rows[1].customIcon = QStringLiteral("@base/media/event-202-icon.png");
    rows[2].iconId = 59;
    rows[3].iconId = 90;
    // Event 204 has all three counts at zero, next to its long name and address.
    rows[3].likes = 0;
    rows[3].subscribers = 0;
    rows[3].checks = 0;
    rows[4].banners = {QStringLiteral("@base/media/event-205-banner-0.png")};
    rows[5].iconId = 300; // outside the category list
    rows[6].iconId = 72;
    rows[7].iconId = 12;
    rows[8].iconId = 68;
    return rows;
}

} // namespace

// The list request is never answered, so showContent can only succeed while the page stays in
// Loading.
QRV_SCENE(events_loading, {
    .name = "events-loading",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare =
        [](AppHarness &app) {
            app.server().noAnswer("GET", QStringLiteral("/v1/events/admin"), 0);
        },
    .show = [](AppHarness &app) { return showContent(app, EventsScreen::Content::Loading); },
})

QRV_SCENE(events_error, {
    .name = "events-error",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare =
        [](AppHarness &app) {
            // A 500 with a null body for the list request. The page is expected to reach Error.
            app.server().answer("GET", QStringLiteral("/v1/events/admin"), 500, nullptr, 0);
        },
    .show = [](AppHarness &app) { return showContent(app, EventsScreen::Content::Error); },
})

QRV_SCENE(events_empty, {
    .name = "events-empty",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare =
        [](AppHarness &app) {
            // No rows at all, so the served list is empty.
            harness::AdminEventsPages::install(app.server(), {});
        },
    .show = [](AppHarness &app) { return showContent(app, EventsScreen::Content::Empty); },
})

QRV_SCENE(events_cards, {
    .name = "events-cards",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare =
        [](AppHarness &app) {
            harness::AdminEventsPages::install(app.server(), mixedEvents());
        },
    .show = [](AppHarness &app) { return showContent(app, EventsScreen::Content::Events); },
})

// The development data set as it is: the page scrolled down to its second page of events.
QRV_SCENE(events_scrolled, {
    .name = "events-scrolled",
    .staff = harness::Staff::complete,
    .route = kHome,
    .show =
        [](AppHarness &app) {
            // There is no prepare step, so how far this scroll reaches depends on the size of the
            // development data.
            if (!showContent(app, EventsScreen::Content::Events))
                return false;
            EventsScreen *screen = eventsScreen(app);
            // Jumping to the scroll bar's maximum brings the grid's last cells into view. The 600
            // ms advance then lets the request for their page go out.
            screen->grid()->verticalScrollBar()->setValue(screen->grid()->verticalScrollBar()->maximum());
            app.advance(harness::milliseconds(600));
            return app.waitUntil([&] {
                for (auto *image : screen->findChildren<CustomCachedNetworkImage *>())
                    if (image->state() == CustomCachedNetworkImage::State::Loading)
                        return false;
                // Done once no shimmer placeholder is left and the grid has built a widget for its
                // last item.
                return screen->findChildren<CustomShimmer *>().isEmpty()
                    && screen->grid()->itemWidget(screen->grid()->itemCount() - 1) != nullptr;
            });
        },
})

// Cards of the first page over the placeholders of cells whose page is still on its way.
QRV_SCENE(events_cells_loading, {
    .name = "events-cells-loading",
    .staff = harness::Staff::complete,
    .route = kHome,
    .prepare =
        [](AppHarness &app) {
            // The nine rows plus three more copies of them: 36 in all. Each copy takes its index
            // after the append plus 300 as its id, so ids run from 310 to 336 and none clash with
            // 201 to 209.
            auto rows = mixedEvents();
            for (int i = 0; i < 3; ++i)
                for (const AdminEventRow &r : mixedEvents()) {
                    rows.push_back(r);
                    rows.back().id = qint64(rows.size()) + 300;
                }
            harness::AdminEventsPages::install(app.server(), rows);
        },
    .show =
        [](AppHarness &app) {
            if (!showContent(app, EventsScreen::Content::Events))
                return false;
            // Set only after the first page has arrived, so just the later page requests go
            // unanswered.
            app.server().noAnswer("GET", QStringLiteral("/v1/events/admin"), 0);
            EventsScreen *screen = eventsScreen(app);
            // Scrolls to 966 pixels. The scene only needs some shimmer placeholder to exist after
            // this scroll.
            screen->grid()->verticalScrollBar()->setValue(3 * 322);
            app.advance(harness::milliseconds(600));
            // Checked once, with no waitUntil, right after the 600 ms advance.
            return !screen->findChildren<CustomShimmer *>().isEmpty();
        },
})
