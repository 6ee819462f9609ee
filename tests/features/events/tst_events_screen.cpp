// The events page in the whole console (tools/app_harness): its states, reloads and taps.

#include "admin_events_pages.h"
#include "app_harness.h"
#include "scroll_bar_input.h"

#include "core/providers/paged_item_lookup.h"
#include "core/providers/single_event_provider.h"
#include "core/providers/theme/theme_provider.h"
#include "core/widgets/animated_bluetooth_icon.h"
#include "core/widgets/custom_shimmer.h"
#include "features/events/events_loading.h"
#include "features/events/events_screen.h"
#include "localization/app_localization.h"
#include "main_window.h"
#include "utils/color_constant.h"
#include "widget/event_card_full_photo.h"

#include <tk/shell/shell.h>
#include <tk/views/lazy_grid_view.h>
#include <tk/views/pressable.h>

#include <QScrollBar>

#include <QtTest>

using harness::AdminEventRow;
using harness::AdminEventsPages;
using harness::AppHarness;
using Content = EventsScreen::Content;

Q_DECLARE_METATYPE(EventsScreen::Content)
Q_DECLARE_METATYPE(tk::ThemeMode)

namespace {

const QString kRoute = QStringLiteral("/test/events");
const QString kList = QStringLiteral("/v1/events/admin");

std::vector<AdminEventRow> rows(int count, int firstId = 1)
{
    std::vector<AdminEventRow> made;
    for (int i = 0; i < count; ++i) {
        AdminEventRow row;
        row.id = firstId + i;
        row.status = i % 3 == 0 ? 4 : 0;
        made.push_back(row);
    }
    return made;
}

// The "page" parameter of each request for the list, in order.
QStringList pagesAsked(AppHarness &app)
{
    QStringList pages;
    for (const auto &request : app.server().requestsTo(kList))
        pages << request.queryValue(QStringLiteral("page")).value_or(QString());
    return pages;
}

} // namespace

class TestEventsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> app;

    // Signs the complete staff member in, starts the console (in `theme` when one is given) and
    // shows the events page.
    bool openPage(std::optional<tk::ThemeMode> theme = std::nullopt)
    {
        if (!app->startAt(QStringLiteral("/home_screen"), {.theme = theme, .staff = harness::Staff::complete}))
            return false;
        app->shell()->addRoute({kRoute, [] { return new EventsScreen; }});
        // The events the event screen is opened for, as the route's argument says.
        QObject::connect(app->shell(), &tk::Shell::currentRouteChanged, app->shell(), [this](const QString &name) {
            if (name != QLatin1String("/event_screen"))
                return;
            const QVariant argument = tk::Shell::routeArgument(app->shell()->currentWidget());
            m_opened << (argument.metaType() == QMetaType::fromType<EventIdentifier>()
                             ? static_cast<const EventIdentifier *>(argument.constData())->eventId
                             : -1);
        });
        return app->open(kRoute);
    }
    QList<qint64> m_opened;
    EventsScreen *screen() const { return qobject_cast<EventsScreen *>(app->shell()->currentWidget()); }
    // Past the list's wait of 500 ms, until the page shows `content`.
    bool reach(Content content)
    {
        app->advance(std::chrono::milliseconds(600));
        return app->waitUntil([&] { return screen() && screen()->content() == content; });
    }
    // Until the grid's cells in view hold cards or stay blank: no placeholder left.
    bool cellsSettled()
    {
        return app->waitUntil([&] { return screen()->grid() && screen()->grid()->findChildren<CustomShimmer *>().isEmpty(); });
    }
    EventCardFullPhoto *card(qint64 id) const
    {
        return app->find<EventCardFullPhoto>(QStringLiteral("event-card-%1").arg(id));
    }
    void scrollToEnd()
    {
        QScrollBar *bar = screen()->grid()->verticalScrollBar();
        bar->setValue(bar->maximum());
    }

private slots:
    void init()
    {
        m_opened.clear();
        app = std::make_unique<AppHarness>();
    }
    void cleanup() { app.reset(); }

    void contentByTotal_data()
    {
        QTest::addColumn<int>("events");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<Content>("content");
        QTest::addColumn<int>("cells");
        QTest::newRow("none") << 0 << qint64(0) << Content::Empty << 0;
        QTest::newRow("negative") << 0 << qint64(-3) << Content::Empty << 0;
        QTest::newRow("one") << 1 << qint64(1) << Content::Events << 1;
        QTest::newRow("more than a page") << 30 << qint64(30) << Content::Events << 30;
        // Beyond what the grid lays out: the most it can.
        QTest::newRow("30,000,000") << 1 << qint64(30'000'000) << Content::Events << kMostListedItems;
        QTest::newRow("2^31") << 1 << (qint64(1) << 31) << Content::Events << kMostListedItems;
        QTest::newRow("2^53") << 1 << (qint64(1) << 53) << Content::Events << kMostListedItems;
    }
    // Total 0 or less: the gold robot and "no events"; otherwise `total` cells (at most the most
    // a list lays out), the first in the first column, built as they come into view, pages
    // fetched as their cells do.
    void contentByTotal()
    {
        QFETCH(int, events);
        QFETCH(qint64, total);
        QFETCH(Content, content);
        QFETCH(int, cells);
        auto pages = AdminEventsPages::install(app->server(), rows(events));
        pages->setTotal(total);
        QVERIFY2(openPage(), qPrintable(app->failure()));
        QVERIFY(reach(content));
        if (content == Content::Empty) {
            QVERIFY(!screen()->grid());
            QVERIFY(app->find(QStringLiteral("assets/images/lottie/robot_binocular_gold_new.json")));
            QVERIFY(app->findText(AppLocalization::translate(QStringLiteral("admin.no-event"), QStringLiteral("en"))));
            return;
        }
        tk::LazyGridView *grid = screen()->grid();
        QCOMPARE(grid->itemCount(), cells);
        QCOMPARE(grid->columnCount(), 3);
        QVERIFY(cellsSettled());
        QVERIFY(card(1));
        // The cell's element builds the card with the cell's event and online flag.
        auto *element = qobject_cast<EventCardElement *>(card(1)->parentWidget());
        QVERIFY(element);
        QCOMPARE(element->parentWidget(), grid->itemWidget(0));
        QCOMPARE(element->card(), card(1));
        QCOMPARE(element->event().id(), 1);
        QVERIFY(element->isOnline() && card(1)->isOnline()); // status 4
        QCOMPARE(element->geometry(), grid->itemWidget(0)->rect());
        QCOMPARE(card(1)->geometry(), element->rect());
        QCOMPARE(grid->itemWidget(0)->geometry(), QRect(QPoint(0, 0), grid->cellSize().toSize()));
        QCOMPARE(grid->cellSize().width(), grid->cellSize().height());
        QCOMPARE(pagesAsked(*app), QStringList{"1"});
        if (events <= AdminEventsPages::kPerPage)
            return;
        // Not built before it is in view; its page asked for when it is.
        QVERIFY(!grid->itemWidget(events - 1));
        scrollToEnd();
        QVERIFY(reach(Content::Events) && cellsSettled());
        QVERIFY(card(events));
        QCOMPARE(pagesAsked(*app), (QStringList{"1", "2", "3"}));
    }

    // Before the number is known: the grid of 8 placeholders; the page asks once, 500 ms after
    // it is shown (its first build and the reload after its first frame make one request).
    void loadingThenOneRequest()
    {
        app->server().noAnswer("GET", kList, 0);
        QVERIFY(openPage());
        QCOMPARE(screen()->content(), Content::Loading);
        auto *loading = app->find<LoadingWidget>(QStringLiteral("events-loading"));
        QVERIFY(loading);
        QCOMPARE(loading->itemCount(), 8);
        app->advance(std::chrono::milliseconds(480));
        QVERIFY(pagesAsked(*app).isEmpty());
        app->advance(std::chrono::milliseconds(120));
        QVERIFY(app->waitUntil([&] { return !pagesAsked(*app).isEmpty(); }));
        app->advance(std::chrono::milliseconds(1000));
        QCOMPARE(pagesAsked(*app), QStringList{"1"});
        QCOMPARE(app->server().requestsTo(kList).front().queryValue(QStringLiteral("status")), QStringLiteral("0,4,5"));
        QCOMPARE(screen()->content(), Content::Loading);
    }

    // Every new page reloads the list after its first frame, although the pages are kept.
    void aNewPageReloads()
    {
        QVERIFY(openPage());
        QVERIFY(reach(Content::Events));
        QCOMPARE(pagesAsked(*app).size(), 1);
        app->shell()->pop();
        QVERIFY(app->waitForRoute(QStringLiteral("/home_screen")));
        QVERIFY(app->open(kRoute));
        // The kept pages show at once; the reload then asks again.
        QCOMPARE(screen()->content(), Content::Events);
        app->advance(std::chrono::milliseconds(600));
        QVERIFY(app->waitUntil([&] { return pagesAsked(*app).size() == 2; }));
    }

    // The development data set: the staff member's 20 events in statuses 0, 4 and 5.
    void reloadButtonReloads()
    {
        QVERIFY(openPage());
        QVERIFY(reach(Content::Events));
        QCOMPARE(screen()->grid()->itemCount(), 20);
        tk::Pressable *reload = app->find<tk::Pressable>(EventsScreen::kReloadName);
        QVERIFY(reload);
        app->server().clearRequests();
        app->click(reload);
        app->advance(std::chrono::milliseconds(600));
        QVERIFY(app->waitUntil([&] { return pagesAsked(*app) == QStringList{"1"}; }));
        // Enter on the focused button does the same.
        reload->setFocus(Qt::TabFocusReason);
        app->press(Qt::Key_Return);
        app->advance(std::chrono::milliseconds(600));
        QVERIFY(app->waitUntil([&] { return pagesAsked(*app) == (QStringList{"1", "1"}); }));
    }

    // While a reload runs the cards stay; the new values then replace them.
    void refreshingKeepsTheCards()
    {
        auto pages = AdminEventsPages::install(app->server(), rows(5));
        QVERIFY(openPage());
        QVERIFY(reach(Content::Events) && cellsSettled());
        EventCardFullPhoto *first = card(1);
        QVERIFY(first);
        QCOMPARE(first->counterTexts()[1], QStringLiteral("3"));

        app->server().noAnswer("GET", kList);
        app->click(app->find(EventsScreen::kReloadName));
        app->advance(std::chrono::milliseconds(600));
        QVERIFY(app->waitUntil([&] { return pagesAsked(*app).size() == 2; }));
        app->advance(std::chrono::milliseconds(100));
        QCOMPARE(screen()->content(), Content::Events);
        QCOMPARE(card(1), first);
        QVERIFY(screen()->grid()->findChildren<CustomShimmer *>().isEmpty());

        std::vector<AdminEventRow> changed = rows(6);
        changed[0].likes = 12000;
        pages->setRows(changed);
        app->click(app->find(EventsScreen::kReloadName));
        app->advance(std::chrono::milliseconds(600));
        QVERIFY(app->waitUntil([&] { return screen()->grid()->itemCount() == 6; }));
        QVERIFY(app->waitUntil([&] { return card(1) && card(1)->counterTexts()[1] == QStringLiteral("9 999+"); }));
    }

    void reloadThatFails_data()
    {
        QTest::addColumn<int>("failingPage");
        QTest::newRow("first page") << 0;
        QTest::newRow("second page") << 1;
    }
    // A failed first page turns the grid into the grey robot; another failed page leaves only its
    // own cells blank.
    void reloadThatFails()
    {
        QFETCH(int, failingPage);
        // 16 events, 12 a page: at the end the grid shows cards of both pages.
        auto pages = AdminEventsPages::install(app->server(), rows(16));
        QVERIFY(openPage());
        QVERIFY(reach(Content::Events));
        scrollToEnd();
        QVERIFY(reach(Content::Events) && cellsSettled());
        QVERIFY(card(16) && card(10));

        pages->failPage(failingPage);
        app->click(app->find(EventsScreen::kReloadName));
        if (failingPage == 0) {
            QVERIFY(reach(Content::Error));
            QVERIFY(app->find(QStringLiteral("assets/images/lottie/robot_binocular_gray_new.json")));
            QVERIFY(app->findText(
                AppLocalization::translate(QStringLiteral("info.error-try-again.text"), QStringLiteral("en"))));
            // The button tries again.
            pages->passPage(0);
            app->click(app->find(EventsScreen::kReloadName));
            QVERIFY(reach(Content::Events));
            return;
        }
        app->advance(std::chrono::milliseconds(600));
        QVERIFY(app->waitUntil([&] { return !card(16); }));
        QVERIFY(cellsSettled());
        for (int id = 13; id <= 16; ++id)
            QVERIFY2(!card(id), qPrintable(QString::number(id)));
        QVERIFY(card(10) && card(12));
        QCOMPARE(screen()->grid()->itemWidget(15)->findChildren<QWidget *>().size(), 0);
    }

    void tapOnACard_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("opens");
        QTest::newRow("suspended") << 7 << false;
        QTest::newRow("online") << 4 << true;
    }
    // The grid does what the card's tap rule (tested as a table on its own) says: a suspended
    // event only tells so; any other opens the event screen for its id.
    void tapOnACard()
    {
        QFETCH(int, status);
        QFETCH(bool, opens);
        // Events of the data set, so that the event screen finds the one it opens.
        std::vector<AdminEventRow> events = rows(3, 201);
        events[1].status = status;
        AdminEventsPages::install(app->server(), events);
        QVERIFY(openPage());
        QVERIFY(reach(Content::Events) && cellsSettled());
        app->click(card(202));
        if (!opens) {
            QVERIFY(app->waitUntil([&] { return !app->messages().isEmpty(); }));
            QCOMPARE(app->messages(), QStringList{QStringLiteral("error: Event suspended!")});
            QCOMPARE(app->currentRoute(), kRoute);
            QVERIFY(m_opened.isEmpty());
            return;
        }
        QCOMPARE(m_opened, QList<qint64>{202});
        QVERIFY(app->waitForRoute(QStringLiteral("/event_screen")));
        QVERIFY(app->messages().isEmpty());
    }

    // Tab reaches a card below the view, which the grid scrolls into view; Enter opens it.
    void keyboardReachesTheCards()
    {
        AdminEventsPages::install(app->server(), rows(9, 201));
        QVERIFY(openPage());
        QVERIFY(reach(Content::Events) && cellsSettled());
        tk::LazyGridView *grid = screen()->grid();
        EventCardFullPhoto *lower = card(207); // the third row, below the view's lower edge
        QVERIFY(lower);
        QVERIFY(lower->geometry().translated(grid->itemWidget(6)->pos()).bottom() > grid->viewport()->height());
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
        lower->setFocus(Qt::TabFocusReason);
        app->advance(std::chrono::milliseconds(50));
        const QRect cell = grid->itemWidget(6)->geometry();
        QVERIFY(cell.bottom() < grid->viewport()->height());
        QVERIFY(grid->verticalScrollBar()->value() > 0);
        app->press(Qt::Key_Return);
        QCOMPARE(m_opened, QList<qint64>{207});
    }

    // A new language shows at once in the title and the notices.
    void followsTheLanguage()
    {
        AdminEventsPages::install(app->server(), {});
        QVERIFY(openPage());
        QVERIFY(reach(Content::Empty));
        app->shell()->setLocale(tk::Locale(QStringLiteral("it")));
        QVERIFY(app->findText(QStringLiteral("Eventi")));
        QVERIFY(app->findText(AppLocalization::translate(QStringLiteral("admin.no-event"), QStringLiteral("it"))));
    }

    // At rest the page repaints nothing but the pulsing badges of its online cards.
    void atRestOnlyBadgesPulse()
    {
        AdminEventsPages::install(app->server(), rows(6)); // 1 and 4 online
        QVERIFY(openPage());
        QVERIFY(reach(Content::Events) && cellsSettled());
        app->settle();
        struct Spy : QObject {
            QRegion painted;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint) {
                    auto *widget = static_cast<QWidget *>(watched);
                    painted += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(widget->window(), QPoint()));
                }
                return false;
            }
        } spy;
        QWidget *viewport = screen()->grid()->viewport();
        viewport->installEventFilter(&spy);
        for (QWidget *widget : viewport->findChildren<QWidget *>())
            widget->installEventFilter(&spy);
        app->advance(std::chrono::milliseconds(1000));
        QRegion badges;
        for (qint64 id : {1, 4}) {
            QWidget *badge = card(id)->bluetoothBadge();
            QVERIFY(badge);
            badges += QRect(badge->mapTo(badge->window(), QPoint()), badge->size());
        }
        QVERIFY(!card(2)->bluetoothBadge());
        QVERIFY(!spy.painted.isEmpty());
        QVERIFY2((spy.painted - badges).isEmpty(), "the page repainted more than the badges");
    }

    void columnsKeepTheWholeWidth_data()
    {
        QTest::addColumn<Content>("content");
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::newRow("cards, light") << Content::Events << tk::ThemeMode::Light;
        QTest::newRow("cards, dark") << Content::Events << tk::ThemeMode::Dark;
        QTest::newRow("loading, light") << Content::Loading << tk::ThemeMode::Light;
        QTest::newRow("loading, dark") << Content::Loading << tk::ThemeMode::Dark;
    }
    // On the home screen the page lies beside the side bar (250) and its divider (1): a content
    // area of 1029 less 32 and 32, so three columns of 311, 16 apart, with the thin scroll bar over
    // the last column's trailing edge, where it shows and takes the wheel and drags.
    void columnsKeepTheWholeWidth()
    {
        QFETCH(Content, content);
        QFETCH(tk::ThemeMode, mode);
        if (content == Content::Loading)
            app->server().noAnswer("GET", kList, 0);
        else
            AdminEventsPages::install(app->server(), rows(12));
        QVERIFY(app->startAt(QStringLiteral("/home_screen"), {.theme = mode, .staff = harness::Staff::complete}));
        app->advance(std::chrono::milliseconds(600));
        EventsScreen *page = app->shell()->currentWidget()->findChild<EventsScreen *>();
        QVERIFY(page);
        QVERIFY(app->waitUntil([&] { return page->content() == content; }));
        auto *grid = content == Content::Loading ? page->findChild<tk::LazyGridView *>(QStringLiteral("events-loading"))
                                                 : page->grid();
        QVERIFY(grid);
        if (content == Content::Events)
            QVERIFY(app->waitUntil([&] { return grid->findChildren<CustomShimmer *>().isEmpty(); }));
        app->settle();
        QCOMPARE(grid->width(), 965);
        QCOMPARE(grid->viewport()->width(), 965);
        QCOMPARE(grid->cellSize().width(), 311.0);
        const QRect first = grid->itemWidget(0)->geometry();
        const QRect second = grid->itemWidget(1)->geometry();
        const QRect third = grid->itemWidget(2)->geometry();
        QCOMPARE(first.left(), 0);
        QCOMPARE(second.left() - first.right() - 1, 16);
        QCOMPARE(third.left() - second.right() - 1, 16);
        QCOMPARE(third.right(), 964);
        QCOMPARE(grid->itemWidget(3)->geometry().top() - first.bottom() - 1, 16);

        QScrollBar *bar = grid->verticalScrollBar();
        QVERIFY(bar->isVisible());
        const QPoint origin = grid->mapTo(&app->window(), QPoint(0, 0));
        const QRect barRect = QRect(bar->mapTo(grid, QPoint(0, 0)), bar->size());
        QCOMPARE(barRect.right(), 964);
        QCOMPARE(barRect.height(), grid->height());
        if (content == Content::Events) // the bar lies beside the card, over the cell's free edge
            QVERIFY(!card(3)->cardRect().translated(third.topLeft()).intersects(barRect));
        const QRect handle = scroll_bar_input::handleRect(bar);
        QCOMPARE(app->render().pixelColor(origin + barRect.topLeft() + handle.center()), ColorConstant::lightGreyQuorvin());

        QVERIFY(scroll_bar_input::wheelNotch(bar));
        QCOMPARE(bar->value(), 120);
        QVERIFY(scroll_bar_input::wheelNotch(grid->viewport())); // over the cells
        QCOMPARE(bar->value(), 240);
        scroll_bar_input::dragHandle(bar, QPoint(0, 60));
        QVERIFY2(bar->value() > 240, qPrintable(QString::number(bar->value())));
    }

    void picture_data()
    {
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::addColumn<QColor>("page");
        QTest::newRow("light") << tk::ThemeMode::Light << QColor(ColorConstant::whiteA700());
        QTest::newRow("dark") << tk::ThemeMode::Dark << QColor(0x21, 0x21, 0x21);
    }
    // The page colour between the cells, 280 × 280 cards centred in square cells 16 apart, the
    // round gold reload button 16 from the lower right corner.
    void picture()
    {
        QFETCH(tk::ThemeMode, mode);
        QFETCH(QColor, page);
        AdminEventsPages::install(app->server(), rows(6));
        QVERIFY(openPage(mode));
        QVERIFY(reach(Content::Events) && cellsSettled());
        app->settle();
        tk::LazyGridView *grid = screen()->grid();
        const QPoint origin = grid->viewport()->mapTo(&app->window(), QPoint(0, 0));
        const QRect first = grid->itemWidget(0)->geometry().translated(origin);
        const QRect second = grid->itemWidget(1)->geometry().translated(origin);
        QCOMPARE(second.left() - first.right() - 1, 16);
        QCOMPARE(first.width(), first.height());
        QCOMPARE(card(1)->cardRect().size(), QSize(280, 280));
        const QRect face = card(1)->cardRect().translated(first.topLeft());
        QCOMPARE(face.center(), first.center());
        const QImage shot = app->render();
        QCOMPARE(shot.pixelColor(first.right() + 8, first.center().y()), page);
        QCOMPARE(shot.pixelColor(face.left() - 2, face.center().y()), page);
        // Event 1 is online: gold status bar at the lower left.
        QCOMPARE(shot.pixelColor(face.left() + 3, face.bottom() - 50), ColorConstant::goldQuorvin());
        QWidget *reload = app->find(EventsScreen::kReloadName);
        const QPoint centre = reload->mapTo(&app->window(), reload->rect().center());
        QCOMPARE(shot.pixelColor(centre + QPoint(-20, 0)), ColorConstant::goldQuorvin());
        QCOMPARE(1280 - (centre.x() + 1 + 28), 16);
        QCOMPARE(720 - (centre.y() + 1 + 28), 16);
    }
};

QTEST_MAIN(TestEventsScreen)
#include "tst_events_screen.moc"
