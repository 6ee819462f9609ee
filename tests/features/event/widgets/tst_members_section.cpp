// The members panel in the whole console (tools/app_harness), against the development back end:
// event 201 has 45 members (20 a page; Elena Galli, 5005, suspended; Bruno Lombardi, 5002, without
// a picture), event 219 has none.

#include "app_harness.h"

#include "back_end.h"
#include "core/mesh/services/quorvin_network_service.h"
#include "core/providers/paged_item_lookup.h"
#include "core/providers/single_event_provider.h"
#include "core/providers/theme/theme_provider.h"
#include "core/widgets/circular_network_image.h"
#include "features/event/member_provider/event_member_chips_state_provider.h"
#include "features/event/member_provider/event_member_event_id_state_provider.h"
#include "features/event/member_provider/search_state_provider.h"
#include "features/event/providers/event_state_provider.h"
#include "features/event/views/event_screen.h"
#include "features/event/widgets/event_dialogs.h"
#include "features/event/widgets/members_section.h"
#include "features/event/widgets/members_tile.h"
#include "features/event/widgets/members_title.h"
#include "features/event/widgets/simply_search_bar.h"
#include "localization/app_localization.h"
#include "main_window.h"
#include "utils/color_constant.h"
#include "widget/custom_filter_chip.h"
#include "widget/custom_icon.h"

#include <simulated_radio.h>

#include <tk/shell/shell.h>
#include <tk/state.h>
#include <tk/views/lazy_list_view.h>
#include <tk/views/layout.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

using harness::AppHarness;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(tk::ThemeMode)

namespace {

const QString kMembersPath = QStringLiteral("/v1/events/admin/getUsersEvent");
const QString kPanelRoute = QStringLiteral("/test/members_panel");
constexpr double kPanelWidth = 1400.0 / 3; // what the event screen gives the panel: 1280 less 813⅓
constexpr qint64 kEvent = 201;
constexpr qint64 kEmptyEvent = 219;
constexpr int kEventMembers = 45;
constexpr int kSuspendedMembers = 5; // of event 201

QString tileName(qint64 memberId)
{
    return QStringLiteral("membersTile-%1").arg(memberId);
}

// The back end's own member pages with another "total" in their meta.
class MemberPagesWithTotal : public devserver::RouteHandler {
public:
    MemberPagesWithTotal(devserver::DevServerControl &server, qint64 total) : m_server(server), m_total(total) {}

    std::optional<devserver::DevReply> handle(const devserver::DevRequest &request) override
    {
        if (request.path != kMembersPath)
            return std::nullopt;
        std::optional<devserver::DevReply> reply = m_server.server()->backEnd().handle(request);
        if (!reply || reply->status != 200)
            return reply;
        nlohmann::json body = nlohmann::json::parse(reply->body.toStdString());
        body["meta"]["total"] = m_total;
        return devserver::DevReply::json(200, body);
    }

private:
    devserver::DevServerControl &m_server;
    qint64 m_total;
};

} // namespace

class TestMembersSection : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> app;

    // Signs the staff member in and starts the console on the home screen.
    bool startConsole(tk::ThemeMode mode = tk::ThemeMode::Light)
    {
        return app->startAt(QStringLiteral("/home_screen"), {.theme = mode, .staff = harness::Staff::complete});
    }
    // Lists `eventId` and opens a page with the panel where the event screen has it, in the
    // right-hand column.
    bool showPanel(qint64 eventId)
    {
        app->container().read(eventMemberIdStateProvider.notifier())->setState(eventId);
        if (!app->shell()->hasRoute(kPanelRoute))
            app->shell()->addRoute({kPanelRoute, [] {
                                        auto *page = new QWidget;
                                        auto *panel = new MembersSection(kPanelWidth);
                                        panel->setFixedWidth(int(std::ceil(kPanelWidth)));
                                        page->setLayout(tk::row({tk::stretch(), panel}));
                                        return page;
                                    }});
        return app->open(kPanelRoute);
    }
    bool openPanel(qint64 eventId, tk::ThemeMode mode = tk::ThemeMode::Light)
    {
        return startConsole(mode) && showPanel(eventId);
    }

    MembersSection *panel() const { return app->find<MembersSection>(QStringLiteral("membersSection")); }
    tk::LazyListView *list() const { return panel()->list(); }
    QLineEdit *field() const { return panel()->searchBar()->field(); }
    std::vector<devserver::DevRequest> memberRequests() const { return app->server().requestsTo(kMembersPath); }

    // Lets the list's wait of 500 ms pass and waits for what it shows next.
    bool settleList()
    {
        app->advance(600ms);
        return app->waitUntil([this] { return panel()->listState() != MembersSection::ListState::Loading; });
    }
    // Waits for a member request beyond the first `count` and answers it.
    bool nextRequestAfter(size_t count)
    {
        app->advance(600ms);
        return app->waitUntil([&] { return memberRequests().size() > count; })
            && app->waitUntil([this] { return panel()->listState() != MembersSection::ListState::Loading; });
    }
    int requests(const QString &path) const { return int(app->server().requestsTo(path).size()); }
    SingleEventTypeState buttonType() const { return app->container().read(singleEventTypeStateProvider); }

    // Whether each of `rows` shows a W (a tile or the placeholder).
    template <typename W>
    bool everyRowShows(const std::vector<int> &rows) const
    {
        return std::all_of(rows.begin(), rows.end(), [this](int index) {
            QWidget *row = list()->itemWidget(index);
            auto *shown = row ? row->findChild<W *>() : nullptr;
            return shown && shown->isVisible();
        });
    }
    void tapChip(const QString &key)
    {
        CustomFilterChip *chips = panel()->chips();
        const QRect chip = chips->chipRects().at(chips->labels().indexOf(key));
        // What lies under the chip's middle in the row takes the click.
        QWidget *target = chips->widget()->childAt(chip.center());
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(chips->widget(), chip.center()));
        QCoreApplication::processEvents();
    }

private slots:
    void init() { app = std::make_unique<AppHarness>(); }
    void cleanup() { app.reset(); }

    // The list: one row per member, each with its name, its day and its picture (or the user glyph).
    void listsTheEventsMembers()
    {
        QVERIFY2(openPanel(kEvent), qPrintable(app->failure()));
        QCOMPARE(panel()->listState(), MembersSection::ListState::Loading);
        QVERIFY(app->find(QStringLiteral("membersTileShimmer")));
        QVERIFY(settleList());
        QCOMPARE(panel()->listState(), MembersSection::ListState::Members);
        QCOMPARE(list()->itemCount(), kEventMembers);
        QVERIFY(app->find(QStringLiteral("members-event.title")));
        QCOMPARE(app->textOf(app->find(QStringLiteral("members-event.title"))), QStringLiteral("Members event"));
        QCOMPARE(field()->placeholderText(), QStringLiteral("Search"));

        const std::vector<devserver::DevRequest> requests = memberRequests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(requests.front().queryValue(QStringLiteral("event_id")), QStringLiteral("201"));
        QVERIFY(requests.front().hasQuery(QStringLiteral("members")));
        QVERIFY(requests.front().hasQuery(QStringLiteral("suspended")));
        QVERIFY(!requests.front().hasQuery(QStringLiteral("search")));

        auto *first = app->find<MembersTile>(tileName(5001));
        QVERIFY(first);
        QCOMPARE(first->title(), QStringLiteral("Alessia Conti"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(first->subtitle()).hasMatch());
        QVERIFY(qobject_cast<CircularCachedNetworkImage *>(first->picture()));
        QVERIFY(!first->suspendedIcon()->isVisible());
        auto *withoutPicture = app->find<MembersTile>(tileName(5002));
        QVERIFY(withoutPicture);
        QCOMPARE(withoutPicture->picture()->objectName(), QStringLiteral("membersTile.noPicture"));
        auto *suspended = app->find<MembersTile>(tileName(5005));
        QVERIFY(suspended && suspended->suspendedIcon()->isVisible());
    }

    // Fewer than three letters ask for nothing; the third, held for 500 ms, asks for the
    // filtered list; the clear control (only while there is text) brings the whole list back.
    void searchFiltersAfterThreeLetters()
    {
        QVERIFY(openPanel(kEvent));
        QVERIFY(settleList());
        auto *clear = panel()->searchBar()->clearControl();
        QVERIFY(!clear->isEnabled());

        app->type(field(), QStringLiteral("Al"));
        QVERIFY(clear->isEnabled());
        app->advance(600ms);
        QCOMPARE(memberRequests().size(), size_t(1));

        app->type(field(), QStringLiteral("e"));
        app->advance(480ms);
        QCOMPARE(memberRequests().size(), size_t(1));
        QVERIFY(nextRequestAfter(1));
        QCOMPARE(memberRequests().back().queryValue(QStringLiteral("search")), QStringLiteral("Ale"));
        QVERIFY(app->waitUntil([&] { return list()->itemCount() < kEventMembers; }));
        QVERIFY(app->find(tileName(5001)));
        QVERIFY(!app->find(tileName(5002)));

        app->click(clear);
        QCOMPARE(field()->text(), QString());
        QVERIFY(!clear->isEnabled());
        QVERIFY(nextRequestAfter(2));
        QVERIFY(!memberRequests().back().hasQuery(QStringLiteral("search")));
        QVERIFY(app->waitUntil([&] { return list()->itemCount() == kEventMembers; }));
        // A press on the clear control while it is hidden does nothing.
        app->click(clear);
        app->advance(600ms);
        QCOMPARE(memberRequests().size(), size_t(3));
    }

    // Deselecting "suspended" asks without it; the remaining chip cannot be deselected; selecting
    // "suspended" again asks for both.
    void chipsFilterAndNeverBothOff()
    {
        QVERIFY(openPanel(kEvent));
        QVERIFY(settleList());

        tapChip(MembersSection::kSuspendedChipKey);
        QCOMPARE(panel()->chips()->selected(), QStringList{MembersSection::kMembersChipKey});
        QVERIFY(nextRequestAfter(1));
        QVERIFY(memberRequests().back().hasQuery(QStringLiteral("members")));
        QVERIFY(!memberRequests().back().hasQuery(QStringLiteral("suspended")));
        QVERIFY(app->waitUntil([&] { return list()->itemCount() == kEventMembers - kSuspendedMembers; }));

        tapChip(MembersSection::kMembersChipKey);
        QCOMPARE(panel()->chips()->selected(), QStringList{MembersSection::kMembersChipKey});
        QCOMPARE(app->container().read(eventMemberChipsStateProvider), (QList<int>{1, 0}));
        app->advance(600ms);
        QCOMPARE(memberRequests().size(), size_t(2));

        tapChip(MembersSection::kSuspendedChipKey);
        QCOMPARE(panel()->chips()->selected().size(), 2);
        QVERIFY(nextRequestAfter(2));
        QVERIFY(memberRequests().back().hasQuery(QStringLiteral("suspended")));
    }

    // A press on a row asks the question of its action (chosen by MembersController::actionFor,
    // tested as a table with the controller) first; only a yes sends the action, and the row
    // follows the refetch.
    void rowTapConfirmsThenActs_data()
    {
        QTest::addColumn<qint64>("memberId");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("suspendedAfter");
        const QString suspend = QStringLiteral("info.suspended-member.text-1");
        const QString readmit = QStringLiteral("info.readmit-member.text");
        QTest::newRow("member, confirmed: suspended")
            << qint64(5001) << true << suspend << QStringLiteral("/v1/events/admin/ban") << true;
        QTest::newRow("suspended member, cancelled") << qint64(5005) << false << readmit << QString() << true;
    }
    void rowTapConfirmsThenActs()
    {
        QFETCH(qint64, memberId);
        QFETCH(bool, confirm);
        QFETCH(QString, question);
        QFETCH(QString, path);
        QFETCH(bool, suspendedAfter);
        QVERIFY(openPanel(kEvent));
        QVERIFY(settleList());

        app->click(app->find(tileName(memberId)));
        QVERIFY(app->waitUntil([&] { return app->find(QStringLiteral("modalStandard")); }));
        QCOMPARE(app->textOf(app->find(QStringLiteral("content"))), AppLocalization::translate(question, "en"));
        app->click(app->find(confirm ? QStringLiteral("confirm") : QStringLiteral("cancel")));
        QVERIFY(app->waitUntil([&] { return !app->find(QStringLiteral("modalStandard")); }));

        if (path.isEmpty()) {
            app->advance(600ms);
            QVERIFY(app->server().requestsTo(QStringLiteral("/v1/events/admin/ban")).empty());
            QVERIFY(app->server().requestsTo(QStringLiteral("/v1/events/admin/revokeBan")).empty());
            QCOMPARE(memberRequests().size(), size_t(1));
        } else {
            QVERIFY(app->waitUntil([&] { return app->server().requestsTo(path).size() == 1; }));
            const devserver::DevRequest action = app->server().requestsTo(path).front();
            QCOMPARE(action.queryValue(QStringLiteral("event_id")), QStringLiteral("201"));
            QCOMPARE(action.queryValue(QStringLiteral("user_id")), QString::number(memberId));
            QVERIFY(app->waitUntil([&] { return !app->messages().isEmpty(); }));
            // The refetch keeps the rows on screen until its answer replaces them.
            app->advance(300ms);
            QCOMPARE(panel()->listState(), MembersSection::ListState::Members);
            QVERIFY(app->find(tileName(memberId)));
            QVERIFY(nextRequestAfter(1));
        }
        QVERIFY(app->waitUntil([&] {
            auto *tile = app->find<MembersTile>(tileName(memberId));
            return tile && tile->member().isSuspended() == suspendedAfter
                && tile->suspendedIcon()->isVisible() == suspendedAfter;
        }));
    }

    // An event without members: the empty view with its text, and no row at all.
    void emptyEventShowsTheEmptyView()
    {
        QVERIFY(openPanel(kEmptyEvent));
        QVERIFY(settleList());
        QCOMPARE(panel()->listState(), MembersSection::ListState::Empty);
        QVERIFY(app->find(QStringLiteral("noMembers")));
        QCOMPARE(app->textOf(app->find(QStringLiteral("contacts-event.no-member"))), QStringLiteral("No members"));
        QCOMPARE(list()->builtCount(), 0);
        QVERIFY(!list()->isVisible());
    }

    // A "total" far beyond the event's members (the back end's own pages, with the total of their
    // meta replaced): the list holds the most rows it can lay out, shows the members on its first
    // page and reaches its last row by keyboard; a negative total lists nobody.
    void totalsOutOfRange_data()
    {
        QTest::addColumn<qint64>("reported");
        QTest::addColumn<int>("rows");
        QTest::newRow("30,000,000") << qint64(30'000'000) << kMostListedItems;
        QTest::newRow("2^31") << (qint64(1) << 31) << kMostListedItems;
        QTest::newRow("2^53") << (qint64(1) << 53) << kMostListedItems;
        QTest::newRow("negative") << qint64(-1) << 0;
    }
    void totalsOutOfRange()
    {
        QFETCH(qint64, reported);
        QFETCH(int, rows);
        app->server().server()->addRouteHandler(std::make_shared<MemberPagesWithTotal>(app->server(), reported));
        QVERIFY(openPanel(kEvent));
        QVERIFY(settleList());
        if (rows == 0) {
            QCOMPARE(panel()->listState(), MembersSection::ListState::Empty);
            return;
        }
        QCOMPARE(panel()->listState(), MembersSection::ListState::Members);
        QCOMPARE(list()->itemCount(), rows);
        QVERIFY(app->waitUntil([&] { return everyRowShows<MembersTile>({0, 1}); }));
        list()->setFocus(Qt::TabFocusReason);
        app->press(Qt::Key_End);
        QVERIFY(list()->itemWidget(rows - 1));
        QCOMPARE(list()->verticalScrollBar()->value(), list()->verticalScrollBar()->maximum());
        QCOMPARE(list()->verticalScrollBar()->maximum(), rows * kMembersRowHeight - list()->viewport()->height());
    }

    // Only the rows in view (and a margin) exist; scrolling to the end builds the last ones, which
    // show one placeholder each while their page is fetched, then their members.
    void rowsAreBuiltAsTheyScrollIntoView()
    {
        QVERIFY(openPanel(kEvent));
        QVERIFY(settleList());
        const int inView = (list()->viewport()->height() + 2 * list()->cacheExtent()) / kMembersRowHeight + 2;
        QVERIFY2(list()->builtCount() <= inView, qPrintable(QString::number(list()->builtCount())));
        QVERIFY(list()->builtCount() < kEventMembers / 2);

        list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QVERIFY(list()->builtCount() <= inView);
        const std::vector<int> built = list()->builtIndexes();
        QCOMPARE(built.back(), kEventMembers - 1);
        QVERIFY(everyRowShows<MembersTilePlaceholder>(built)); // all past the first page
        QVERIFY(nextRequestAfter(1));
        QVERIFY(app->waitUntil([&] {
            const auto requests = memberRequests();
            return std::any_of(requests.begin(), requests.end(), [](const devserver::DevRequest &r) {
                return r.queryValue(QStringLiteral("page")) == QStringLiteral("3");
            });
        }));
        QVERIFY(app->waitUntil([&] { return everyRowShows<MembersTile>(built); }));
    }

    // What the previous panel left in the query (one flag off, a search text) is reset: the chips
    // and the empty field show what the list asks for.
    void aNewPanelResetsTheQuery()
    {
        QVERIFY(startConsole());
        app->container().read(eventMemberChipsStateProvider.notifier())->removeItem(1);
        app->container().read(searchEventMemberStateProvider.notifier())->setSearchValue(QStringLiteral("Ale"));
        QVERIFY(showPanel(kEvent));
        QCOMPARE(app->container().read(eventMemberChipsStateProvider), eventMemberUserState);
        QCOMPARE(app->container().read(searchEventMemberStateProvider), std::nullopt);
        QCOMPARE(panel()->chips()->selected().size(), 2);
        QCOMPARE(field()->text(), QString());
        QVERIFY(settleList());
        QCOMPARE(memberRequests().size(), size_t(1));
        const devserver::DevRequest request = memberRequests().back();
        QVERIFY(request.hasQuery(QStringLiteral("members")) && request.hasQuery(QStringLiteral("suspended")));
        QVERIFY(!request.hasQuery(QStringLiteral("search")));
        QCOMPARE(list()->itemCount(), kEventMembers);
    }

    // Escape and a press outside take the focus from the field; Tab goes on to the list, where
    // Down moves the current row and Enter taps it.
    void keyboard()
    {
        QVERIFY(openPanel(kEvent));
        QVERIFY(settleList());
        field()->setFocus(Qt::TabFocusReason);
        QVERIFY(field()->hasFocus());
        app->press(Qt::Key_Escape);
        QVERIFY(!field()->hasFocus());

        field()->setFocus(Qt::TabFocusReason);
        app->click(panel()->findChild<MembersTitle *>());
        QVERIFY(!field()->hasFocus());

        field()->setFocus(Qt::TabFocusReason);
        app->press(Qt::Key_Tab);
        QVERIFY(list()->hasFocus());
        app->press(Qt::Key_Down);
        app->press(Qt::Key_Return);
        QVERIFY(app->waitUntil([&] { return app->find(QStringLiteral("modalStandard")); }));
        // Row 1 is Bruno Lombardi, not suspended: the suspension question.
        QCOMPARE(app->textOf(app->find(QStringLiteral("content"))),
                 AppLocalization::translate(QStringLiteral("info.suspended-member.text-1"), "en"));
    }

    // The whole way through the event screen: the event put online (the staff member present)
    // advertises its service UUID with the back end's rolling key; after a 10 s tick a member found
    // by three letters is suspended, the row shows it after the refetch, and the event goes offline.
    void suspendAMemberOfAnOnlineEvent()
    {
        QVERIFY(startConsole());
        QVERIFY(app->open(QStringLiteral("/event_screen"), QVariant::fromValue(EventIdentifier(kEvent))));
        auto *screen = app->find<EventScreen>(QStringLiteral("/event_screen"));
        QVERIFY(screen);
        QVERIFY(app->runUntil([&] {
            return screen->shownEvent() && screen->statistics() && panel()->eventId() == kEvent
                && panel()->listState() == MembersSection::ListState::Members;
        }));
        QCOMPARE(list()->itemCount(), kEventMembers);

        // Online, present.
        app->click(app->find(EventScreen::kStartKey));
        QVERIFY(app->waitUntil([&] { return app->find(QStringLiteral("putOnlineEventDialog")); }));
        auto *absent = app->find<AbsentSwitch>(PutOnlineEventDialog::kSwitchKey);
        QVERIFY(absent && absent->isOn());
        app->click(absent);
        QVERIFY(!absent->isOn());
        app->click(app->find(PutOnlineEventDialog::kStartKey));
        QVERIFY(app->runUntil([&] {
            return buttonType() == SingleEventTypeState::put_offline && !app->shell()->isOverlayActive();
        }));
        auto radio = std::dynamic_pointer_cast<ble::SimulatedRadio>(ble::Radio::shared());
        QVERIFY(radio);
        devserver::BackEnd &backEnd = app->server().server()->backEnd();
        const QString key = backEnd.rollingKey(*backEnd.eventById(kEvent));
        const QString expected = QStringLiteral("6868%1-%2-%3-%4-%5")
                                     .arg(QStringLiteral("0000"), QStringLiteral("0000"), QStringLiteral("00c9"),
                                          key.left(4), key.mid(4));
        QVERIFY(radio->currentAdvertisement());
        QCOMPARE(radio->currentAdvertisement()->data.serviceUuid.value_or(QString()).toLower(), expected.toLower());

        // One tick of 10 s: the keep-alive renews the key, the screen refetches the members and
        // keeps the rows on screen meanwhile.
        const QString keys = QStringLiteral("/v1/events/admin/get-rolling-key");
        app->waitUntil([] { return false; }, 200ms); // the run at the start is over
        const int renewals = requests(keys);
        const int memberPages = requests(kMembersPath);
        app->advance(10200ms);
        QCOMPARE(panel()->listState(), MembersSection::ListState::Members);
        QVERIFY(app->runUntil([&] { return requests(keys) > renewals && requests(kMembersPath) > memberPages; }));

        // Three letters, the member suspended after the question.
        app->type(field(), QStringLiteral("Ale"));
        QVERIFY(app->runUntil([&] {
            return memberRequests().back().queryValue(QStringLiteral("search")) == QStringLiteral("Ale")
                && panel()->listState() == MembersSection::ListState::Members && app->find(tileName(5001));
        }));
        QCOMPARE(list()->itemCount(), 2);
        auto *tile = app->find<MembersTile>(tileName(5001));
        QVERIFY(!tile->suspendedIcon()->isVisible());
        app->click(tile);
        QVERIFY(app->waitUntil([&] { return app->find(QStringLiteral("modalStandard")); }));
        app->click(app->find(QStringLiteral("confirm")));
        QVERIFY(app->runUntil([&] { return requests(QStringLiteral("/v1/events/admin/ban")) == 1; }));
        QVERIFY(app->runUntil([&] {
            auto *shown = app->find<MembersTile>(tileName(5001));
            return shown && shown->suspendedIcon()->isVisible();
        }));
        QCOMPARE(memberRequests().back().queryValue(QStringLiteral("search")), QStringLiteral("Ale"));
        const QString done = AppLocalization::translate(QStringLiteral("info.wait-completed.text"), "en");
        QVERIFY(app->messages().contains(QStringLiteral("success: ") + done));

        // Offline again; the network service comes to rest.
        app->click(app->find(EventScreen::kPauseKey));
        QVERIFY(app->runUntil([&] { return buttonType() == SingleEventTypeState::put_online; }));
        QCOMPARE(requests(QStringLiteral("/v1/events/admin/pause")), 1);
        app->advance(500ms);
        QVERIFY(app->container().read(qrvNetworkStateProvider).mode == QrvNetworkMode::offline);
    }

    // The suspended icon is gold in the dark theme and grey in the light one; the picture's ring is
    // gold and the column has its colour in both.
    void picture_data()
    {
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::addColumn<QColor>("icon");
        QTest::addColumn<QColor>("otherIcon");
        QTest::addColumn<QColor>("column");
        QTest::newRow("light") << tk::ThemeMode::Light << ColorConstant::greyQuorvin() << ColorConstant::goldQuorvin()
                               << ColorConstant::selectGoldQuorvin();
        QTest::newRow("dark") << tk::ThemeMode::Dark << ColorConstant::goldQuorvin() << ColorConstant::greyQuorvin()
                              << ColorConstant::blackLightQuorvin();
    }
    void picture()
    {
        QFETCH(tk::ThemeMode, mode);
        QFETCH(QColor, icon);
        QFETCH(QColor, otherIcon);
        QFETCH(QColor, column);
        QVERIFY(openPanel(kEvent, mode));
        QVERIFY(settleList());
        app->settle();
        auto *tile = app->find<MembersTile>(tileName(5005));
        QVERIFY(tile);
        const QImage shot = app->render();
        const auto near = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
        };
        const auto windowRect = [&](const QWidget *w) { return QRect(w->mapTo(&app->window(), QPoint()), w->size()); };
        const QRect iconBox = windowRect(tile->suspendedIcon());
        QCOMPARE(iconBox.size(), QSize(18, 18));
        int matching = 0;
        int other = 0;
        for (int y = iconBox.top(); y <= iconBox.bottom(); ++y)
            for (int x = iconBox.left(); x <= iconBox.right(); ++x) {
                matching += near(shot.pixelColor(x, y), icon);
                other += near(shot.pixelColor(x, y), otherIcon);
            }
        QVERIFY2(matching > 20, qPrintable(QString::number(matching)));
        QCOMPARE(other, 0);
        // The ring: 64 across, 2 wide; its top in the middle.
        const QRect ring = windowRect(tile->picture()->parentWidget());
        QCOMPARE(ring.size(), QSize(64, 64));
        QVERIFY(near(shot.pixelColor(ring.center().x(), ring.top() + 1), ColorConstant::goldQuorvin()));
        const QRect panelBox = windowRect(panel());
        QCOMPARE(shot.pixelColor(panelBox.left() + 5, panelBox.top() + 5), column);
        QCOMPARE(shot.pixelColor(panelBox.left() + 5, panelBox.bottom() - 5), column);

        // The search field: gold, with a white cursor once it has the focus.
        field()->setFocus(Qt::MouseFocusReason);
        const QImage focused = app->render();
        const QRect bar = windowRect(panel()->searchBar());
        QCOMPARE(bar.size(), QSize(380, 40));
        QCOMPARE(focused.pixelColor(bar.left() + 60, bar.top() + 5), ColorConstant::goldQuorvin());
        const QRect cursorBox = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QPoint cursor = field()->mapTo(&app->window(), cursorBox.center());
        QCOMPARE(focused.pixelColor(cursor), ColorConstant::whiteA700());
    }

    // A theme switched while the panel is open: the column and the suspended icon follow it.
    void followsTheThemeWhileOpen()
    {
        QVERIFY(openPanel(kEvent));
        QVERIFY(settleList());
        app->container().read(themeModeProvider.notifier())->setState(tk::ThemeMode::Dark);
        QVERIFY(app->waitUntil([&] {
            auto *tile = app->find<MembersTile>(tileName(5005));
            return tile && tile->isDark() && tile->suspendedIcon()->color() == ColorConstant::goldQuorvin();
        }));
        app->settle();
        const QImage shot = app->render();
        const QPoint corner = panel()->mapTo(&app->window(), QPoint(5, 5));
        QCOMPARE(shot.pixelColor(corner), ColorConstant::blackLightQuorvin());
    }

    // The texts follow a change of language while the panel is open.
    void textsFollowTheLanguage()
    {
        QVERIFY(openPanel(kEmptyEvent));
        QVERIFY(settleList());
        app->shell()->setLocale(tk::Locale(QStringLiteral("it")));
        QCoreApplication::processEvents();
        QCOMPARE(app->textOf(app->find(QStringLiteral("members-event.title"))), QStringLiteral("Iscritti evento"));
        QCOMPARE(field()->placeholderText(), QStringLiteral("Cerca"));
        QCOMPARE(app->textOf(app->find(QStringLiteral("contacts-event.no-member"))), QStringLiteral("Nessun iscritto"));
    }
};

QTEST_MAIN(TestMembersSection)
#include "tst_members_section.moc"
