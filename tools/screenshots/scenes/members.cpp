// The members panel of the event screen, in the right-hand column of a page of its own.

#include "scene.h"

#include "features/event/member_provider/event_member_event_id_state_provider.h"
#include "features/event/widgets/members_section.h"
#include "features/event/widgets/simply_search_bar.h"

#include <tk/shell/shell.h>
#include <tk/state.h>
#include <tk/views/layout.h>

#include <QLineEdit>

#include <cmath>

namespace {

using namespace std::chrono_literals;

// The route of this file's own page, added to the shell at run time by showPanel.
const QString kRoute = QStringLiteral("/scene/members_panel");
constexpr double kPanelWidth = 1400.0 / 3; // 1280 less the event column's 813⅓

// The prepare step of most scenes here: it signs in a complete staff member before the route
// opens.
void signIn(harness::AppHarness &app)
{
    app.signIn(harness::Staff::complete);
}

MembersSection *panel(harness::AppHarness &app)
{
    return app.find<MembersSection>(QStringLiteral("membersSection"));
}

// Lists `eventId` in the panel; with `loaded`, waits until the list shows what the back end said.
bool showPanel(harness::AppHarness &app, qint64 eventId, bool loaded = true)
{
    // Home has to be reached first; the panel's page is only added and opened after that.
    if (!app.waitForRoute(QStringLiteral("/home_screen")))
        return false;
    // The event id the panel lists. It is set before the route is added and opened, so the panel
    // that open builds finds it.
    app.container().read(eventMemberIdStateProvider.notifier())->setState(eventId);
    // The page puts a stretch before the panel, pushing it to the right edge. The panel is fixed
    // at the ceiling of 466⅔, which is 467 pixels.
    app.shell()->addRoute({kRoute, [] {
                               auto *page = new QWidget;
                               auto *members = new MembersSection(kPanelWidth);
                               members->setFixedWidth(int(std::ceil(kPanelWidth)));
                               page->setLayout(tk::row({tk::stretch(), members}));
                               return page;
                           }});
    if (!app.open(kRoute))
        return false;
    // With loaded false this returns as soon as the page opens, which is what the loading scene
    // captures.
    if (!loaded)
        return true;
    // Moves past the list's wait so that its request goes out.
    app.advance(600ms);
    return app.waitUntil([&] { return panel(app)->listState() != MembersSection::ListState::Loading; });
}

} // namespace

QRV_SCENE(members_loading, {
    .name = "members-loading",
    .prepare =
        [](harness::AppHarness &app) {
            signIn(app);
            // The member list request is never answered, so the panel stays in Loading.
            app.server().noAnswer("POST", QStringLiteral("/v1/events/admin/getUsersEvent"), 0);
        },
    .show = [](harness::AppHarness &app) { return showPanel(app, 201, false); },
})

QRV_SCENE(members_empty, {
    .name = "members-empty",
    .prepare = signIn,
    .show = [](harness::AppHarness &app) { return showPanel(app, 219); },
})

QRV_SCENE(members_list, {
    .name = "members-list",
    .prepare = signIn,
    .show = [](harness::AppHarness &app) { return showPanel(app, 201); },
})

QRV_SCENE(members_search, {
    .name = "members-search",
    .prepare = signIn,
    .show =
        [](harness::AppHarness &app) {
            if (!showPanel(app, 201))
                return false;
            // Counted before typing, so the wait below can tell the search's request from the
            // first list's.
            const std::size_t before = app.server().requestsTo(QStringLiteral("/v1/events/admin/getUsersEvent")).size();
            app.type(panel(app)->searchBar()->field(), QStringLiteral("Ele"));
            // Moves past the wait that comes after typing.
            app.advance(600ms);
            return app.waitUntil([&] {
                // The Members state alone would already hold from the first list, so a request
                // beyond the earlier count is also required.
                return app.server().requestsTo(QStringLiteral("/v1/events/admin/getUsersEvent")).size() > before
                    && panel(app)->listState() == MembersSection::ListState::Members;
            });
        },
})
