/*
 * Tests tk::PageView, which scrolls horizontally through pages that a builder callback creates on
 * demand, one viewport width apart. Each test gets a fresh view from makeView, which logs every
 * build index in m_builds. cleanup then destroys the view and checks that no Page is alive and no
 * timer is pending. Time moves only when a test calls m_clock.advance, so slides and snaps are
 * checked at exact moments. The expected scroll value is the page index times the viewport width;
 * for example, page 2 at 400 wide is 800.
 */
#include "view_test_support.h"

#include <tk/clock.h>
#include <tk/views/lazy_list_view.h>
#include <tk/views/page_view.h>

#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using views_test::drag;
using views_test::flushDeletes;
using views_test::wheel;

namespace {

// Each page fills the view, so one page is 400 pixels of scroll and the middle between two pages
// is 200 pixels in.
constexpr QSize kViewSize(400, 300);

// A page that knows its index, counts the pages alive and its own clicks.
class Page : public QWidget {
public:
    // The live count lets cleanup and the tests prove that pages the view lets go are really
    // destroyed.
    explicit Page(int index) : index(index) { ++alive; }
    ~Page() override { --alive; }

    const int index;
    int clicks = 0;
    static inline int alive = 0;

protected:
    // The press is accepted so that it is not passed on to the parent widgets.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A click counts only when the release lands inside the page, so a release sent to the
        // view after a drag adds nothing.
        if (rect().contains(event->position().toPoint()))
            ++clicks;
    }
};

// One scripted wheel event: pixels is the trackpad delta, angle the wheel delta where 120 is one
// notch, and afterMs is added to the running event timestamp.
struct WheelStep {
    QPoint pixels;
    QPoint angle;
    Qt::ScrollPhase phase;
    int afterMs; // since the step before
};

} // namespace

// Registered so that a vector of steps can be a QTest data column.
Q_DECLARE_METATYPE(std::vector<WheelStep>)

class TestPageView : public QObject {
    Q_OBJECT

    // One clock for the whole run: the drag scrolling keeps its timers on the clock in force.
    tk::ManualClock m_clock;
    // Declared after m_clock, so it is built after the clock and destroyed before it.
    tk::ScopedClock m_scoped{m_clock};
    std::unique_ptr<tk::PageView> m_view;
    // Unlike built(), which lists the pages that exist now, this keeps every build in order, so a
    // page rebuilt after a jump shows up twice.
    std::vector<int> m_builds;

    // Each call replaces and destroys the previous view. The builder hands over a raw new Page,
    // and the live-count checks require the view to delete the pages it drops.
    tk::PageView *makeView(int count)
    {
        m_view = std::make_unique<tk::PageView>();
        m_view->resize(kViewSize);
        m_view->setPageBuilder([this](int index) -> QWidget * {
            m_builds.push_back(index);
            return new Page(index);
        });
        m_view->setPageCount(count);
        m_view->show();
        return m_view.get();
    }

    std::vector<int> built() const { return views_test::builtIndexes(m_view.get()); }

    // The cast holds only where the builder made a Page; the list test never calls this for its
    // list page.
    Page *page(int index) const { return static_cast<Page *>(m_view->pageWidget(index)); }
    int scroll() const { return m_view->horizontalScrollBar()->value(); }
    QWidget *viewport() const { return m_view->viewport(); }

private slots:
    // Runs after every test function. flushDeletes comes before the counts are checked so that the
    // pages the reset view let go are gone by then.
    void cleanup()
    {
        m_view.reset();
        flushDeletes();
        m_builds.clear();
        QCOMPARE(Page::alive, 0);
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    // At rest only the current page exists, placed to fill the view.
    void buildsOnlyThePageInViewAndDisposesTheOthers()
    {
        auto *view = makeView(3);
        QSignalSpy changed(view, &tk::PageView::currentPageChanged);
        QCOMPARE(built(), std::vector<int>{0});
        QCOMPARE(page(0)->geometry(), QRect(QPoint(0, 0), kViewSize));
        // The QPointer goes null once the page is deleted, which the check after the jump relies
        // on.
        QPointer<QWidget> first = page(0);

        // A jump skips the pages in between; the page left is deleted.
        view->jumpToPage(2);
        QCOMPARE(built(), std::vector<int>{2});
        // Page 1 was never built: a jump builds only its target.
        QCOMPARE(m_builds, (std::vector<int>{0, 2}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.takeFirst().at(0).toInt(), 2);
        QCOMPARE(view->currentPage(), 2);
        QVERIFY(!first);
        QCOMPARE(Page::alive, 1);

        // Back again: a new page, with state of its own from the start.
        view->jumpToPage(0);
        QCOMPARE(built(), std::vector<int>{0});
        // The rebuilt page 0 is a new object, so its click count starts at 0.
        QCOMPARE(m_builds, (std::vector<int>{0, 2, 0}));
        QCOMPARE(changed.count(), 1);
        // A jump to the page in view changes nothing; out-of-range pages are clamped.
        view->jumpToPage(0);
        // With 3 pages, 7 clamps to 2, the last page: scroll 2 × 400 = 800. The earlier jump to 0
        // added no signal, so the count is 2.
        view->jumpToPage(7);
        QCOMPARE(view->currentPage(), 2);
        QCOMPARE(scroll(), 2 * kViewSize.width());
        QCOMPARE(changed.count(), 2);
        // Jumps are immediate and leave no timer behind.
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void dragToTheNextPageChangesThePageMidDragThenSnaps()
    {
        auto *view = makeView(3);
        QSignalSpy changed(view, &tk::PageView::currentPageChanged);
        // Pressed on the page; the moves go to the view, which stays put while the page moves.
        Page *first = page(0);
        // Starting at x 300 leaves room to move 210 pixels left while staying in the view.
        const QPoint start(300, 150);
        QTest::mousePress(first, Qt::LeftButton, {}, start);
        QTest::mouseMove(view, start + QPoint(-50, 0), 10);
        QCOMPARE(scroll(), 50);
        // Both pages in view exist while the drag goes on.
        QCOMPARE(built(), (std::vector<int>{0, 1}));
        // Page 1's left edge follows the scroll: 400 − 50 = 350.
        QCOMPARE(page(1)->geometry().topLeft(), QPoint(kViewSize.width() - 50, 0));
        QTest::mouseMove(view, start + QPoint(-150, 0), 10);
        // At 150 pixels in, page 0 still covers 250 of the 400 pixels, so the current page stays.
        QCOMPARE(changed.count(), 0);
        // Past the middle the next page covers most of the view: it is the current page now.
        QTest::mouseMove(view, start + QPoint(-210, 0), 10);
        // At 210 pixels, page 1 covers more than half (210 > 200), so the signal fires during the
        // drag, before the release.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
        QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(-210, 0), 10);
        // The release went to the view, so page 0 got no click from the drag.
        QCOMPARE(first->clicks, 0);

        // The release slides on to the page, on the clock.
        m_clock.advance(100ms);
        // 100 ms into the snap the view is between the release point (210) and page 1 (400).
        QVERIFY(scroll() > 210 && scroll() < kViewSize.width());
        QVERIFY(view->isMoving());
        m_clock.advance(tk::PageView::kSnapDuration);
        QCOMPARE(scroll(), kViewSize.width());
        QCOMPARE(built(), std::vector<int>{1});
        // The snap's arrival at page 1 sends no second signal.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!view->isMoving());
        QCOMPARE(m_clock.pendingTimers(), 0);

        // A press and release in place is a click for the page.
        QTest::mouseClick(page(1), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(page(1)->clicks, 1);
    }

    // holdMs is the pause before the release: 300 makes a slow drag that snaps to the nearest
    // page, and 10 makes a flick that goes the way it moved. For example, −120 is less than half
    // of 400 and goes back, but a −60 flick goes on. At the ends there is no page beyond, so the
    // view stays.
    void snapsToTheNearestPageOrTheFlickDirection_data()
    {
        QTest::addColumn<int>("startPage");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("expected");
        QTest::newRow("slow short drag goes back") << 1 << -120 << 300 << 1;
        QTest::newRow("slow drag past the middle goes on") << 1 << -240 << 300 << 2;
        QTest::newRow("short flick forward") << 1 << -60 << 10 << 2;
        QTest::newRow("short flick back") << 1 << 60 << 10 << 0;
        QTest::newRow("slow drag back past the middle") << 1 << 240 << 300 << 0;
        QTest::newRow("flick past the last page stays") << 2 << -100 << 10 << 2;
        QTest::newRow("drag before the first page stays") << 0 << 200 << 10 << 0;
    }

    void snapsToTheNearestPageOrTheFlickDirection()
    {
        QFETCH(int, startPage);
        QFETCH(int, dx);
        QFETCH(int, holdMs);
        QFETCH(int, expected);
        auto *view = makeView(3);
        view->jumpToPage(startPage);
        drag(page(startPage), QPoint(200, 150), QPoint(dx, 0), 4, 10, holdMs);
        m_clock.advance(tk::PageView::kSnapDuration);
        QCOMPARE(view->currentPage(), expected);
        QCOMPARE(scroll(), expected * kViewSize.width());
        // After the snap only the target page is still built.
        QCOMPARE(built(), std::vector<int>{expected});
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    // Animating from 0 to 3 covers 1200 pixels linearly in 640 ms. At 320 ms it is halfway, 600
    // pixels, which is 1.5 pages, so pages 1 and 2 are both in view.
    void animatesOnTheClockAndSignalsEachPagePassed()
    {
        auto *view = makeView(4);
        QSignalSpy changed(view, &tk::PageView::currentPageChanged);
        // 40 frames of 16 ms.
        view->animateToPage(3, 640ms, QEasingCurve(QEasingCurve::Linear));
        QCOMPARE(scroll(), 0);
        m_clock.advance(320ms);
        QCOMPARE(scroll(), qRound(1.5 * kViewSize.width()));
        QCOMPARE(built(), (std::vector<int>{1, 2}));
        m_clock.advance(320ms);
        QCOMPARE(scroll(), 3 * kViewSize.width());
        QCOMPARE(built(), std::vector<int>{3});
        // One signal for each page passed, not just the target.
        QCOMPARE(views_test::pagesSeen(changed), (QList<int>{1, 2, 3}));
        // nextPage stops at the last page, previousPage at the first.
        view->nextPage(100ms);
        // nextPage on the last page starts no animation, so no timer is pending.
        QCOMPARE(m_clock.pendingTimers(), 0);
        view->jumpToPage(0);
        view->previousPage(100ms);
        QCOMPARE(m_clock.pendingTimers(), 0);
        QCOMPARE(view->currentPage(), 0);
    }

    // A notch is −120 in angle. Two half notches add up to one. A vertical delta is not taken and
    // leaves page 0. In the fast swipe, −100 pixels of updates plus −40 of momentum flick on to
    // page 1. The slow swipe moves −160, under the 200 middle, and pauses 300 ms, so it goes back.
    // The phase-less −250 passes the middle and settles on page 1.
    void wheelAndTrackpadTurnPages_data()
    {
        QTest::addColumn<std::vector<WheelStep>>("steps");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("expected");
        const QPoint none;
        QTest::newRow("a notch to the right") << std::vector<WheelStep>{{none, {-120, 0}, Qt::NoScrollPhase, 0}}
                                              << true << 1;
        QTest::newRow("two notches") << std::vector<WheelStep>{{none, {-120, 0}, Qt::NoScrollPhase, 0},
                                                               {none, {-120, 0}, Qt::NoScrollPhase, 10}}
                                     << true << 2;
        QTest::newRow("half notches add up") << std::vector<WheelStep>{{none, {-60, 0}, Qt::NoScrollPhase, 0},
                                                                       {none, {-60, 0}, Qt::NoScrollPhase, 10}}
                                             << true << 1;
        QTest::newRow("a vertical wheel is for the views around")
            << std::vector<WheelStep>{{none, {0, -120}, Qt::NoScrollPhase, 0}} << false << 0;
        QTest::newRow("fast swipe flicks on") << std::vector<WheelStep>{{none, none, Qt::ScrollBegin, 0},
                                                                        {{-50, 0}, none, Qt::ScrollUpdate, 10},
                                                                        {{-50, 0}, none, Qt::ScrollUpdate, 10},
                                                                        {none, none, Qt::ScrollMomentum, 10},
                                                                        {{-40, 0}, none, Qt::ScrollMomentum, 10},
                                                                        {none, none, Qt::ScrollEnd, 10}}
                                              << true << 1;
        QTest::newRow("slow swipe goes back") << std::vector<WheelStep>{{none, none, Qt::ScrollBegin, 0},
                                                                        {{-80, 0}, none, Qt::ScrollUpdate, 10},
                                                                        {{-80, 0}, none, Qt::ScrollUpdate, 10},
                                                                        {none, none, Qt::ScrollEnd, 300}}
                                              << true << 0;
        QTest::newRow("scrolling without phases settles after a pause")
            << std::vector<WheelStep>{{{-150, 0}, none, Qt::NoScrollPhase, 0},
                                      {{-100, 0}, none, Qt::NoScrollPhase, 10}}
            << true << 1;
    }

    void wheelAndTrackpadTurnPages()
    {
        QFETCH(std::vector<WheelStep>, steps);
        QFETCH(bool, taken);
        QFETCH(int, expected);
        auto *view = makeView(3);
        // Timestamps start at 1000 and grow by each step's afterMs, so the view sees the gaps in
        // event time.
        quint64 time = 1000;
        bool accepted = false;
        for (const WheelStep &step : steps) {
            time += step.afterMs;
            // The wheel call is on the left of the ||, so every step is sent even after one was
            // taken; accepted is true if any step was.
            accepted = wheel(viewport(), step.pixels, step.angle, step.phase, time) || accepted;
        }
        QCOMPARE(accepted, taken);
        // One second of clock is enough for any settle or snap the steps started.
        m_clock.advance(1s);
        QCOMPARE(view->currentPage(), expected);
        QCOMPARE(scroll(), expected * kViewSize.width());
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void keepsItsPageOnResize()
    {
        auto *view = makeView(3);
        view->jumpToPage(2);
        QSignalSpy changed(view, &tk::PageView::currentPageChanged);
        QPointer<QWidget> shown = page(2);
        // The scroll is rescaled to the new width, 2 × 600 = 1200, and the same page object stays.
        view->resize(600, 200);
        QCOMPARE(scroll(), 2 * 600);
        QCOMPARE(shown->geometry(), QRect(0, 0, 600, 200));
        QCOMPARE(built(), std::vector<int>{2});
        QVERIFY(shown);
        // Also in the middle of a slide.
        view->animateToPage(0, 384ms, QEasingCurve(QEasingCurve::Linear));
        m_clock.advance(192ms);
        // Halfway through the 384 ms slide from 2 to 0 the view is on page 1. After shrinking to
        // 300 wide that is scroll 300, and the slide still ends at 0.
        view->resize(300, 200);
        QCOMPARE(scroll(), 300);
        m_clock.advance(192ms);
        QCOMPARE(scroll(), 0);
        QCOMPARE(view->currentPage(), 0);
        // Two signals: page 1 passed during the slide, and page 0 reached.
        QCOMPARE(changed.count(), 2);
    }

    void pageCountChangesKeepThePageWhileItExists()
    {
        auto *view = makeView(3);
        view->jumpToPage(2);
        QSignalSpy changed(view, &tk::PageView::currentPageChanged);
        QPointer<QWidget> shown = page(2);
        // Growing the count keeps the current page and its widget.
        view->setPageCount(5);
        QCOMPARE(view->currentPage(), 2);
        QCOMPARE(page(2), shown.data());
        // The current page goes: the last one is shown.
        view->setPageCount(2);
        QCOMPARE(view->currentPage(), 1);
        QCOMPARE(built(), std::vector<int>{1});
        QVERIFY(!shown);
        view->setPageCount(0);
        QCOMPARE(built(), std::vector<int>{});
        // With no pages nothing is built and the current page reads 0.
        QCOMPARE(view->currentPage(), 0);
        view->setPageCount(2);
        QCOMPARE(built(), std::vector<int>{0});
        // Only two changes were signalled, 2 → 1 and 1 → 0; rebuilding page 0 at count 2 added
        // none.
        QCOMPARE(views_test::pagesSeen(changed), (QList<int>{1, 0}));
        // A single page cannot be dragged: the moves reach the view, which does not take them.
        view->setPageCount(1);
        for (int i = 0; i < 5; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not accepted"));
        drag(page(0), QPoint(300, 150), QPoint(-200, 0));
        QCOMPARE(scroll(), 0);
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void sidewaysDragsTurnPagesOverAVerticalList()
    {
        // Built with no pages, so the default builder never runs. The builder set next makes page
        // 0 a list when the count becomes 2.
        auto *view = makeView(0);
        tk::LazyListView *list = nullptr;
        view->setPageBuilder([&list](int index) -> QWidget * {
            if (index != 0)
                return new Page(index);
            list = new tk::LazyListView;
            list->setRowHeight(50);
            // Rows are numbered from 1000 so that they never look like page indexes.
            list->setBuilder([](int row) -> QWidget * { return new Page(1000 + row); });
            list->setItemCount(100);
            return list;
        });
        view->setPageCount(2);
        QVERIFY(list);
        QWidget *row = list->itemWidget(1);
        // Up and down: the list scrolls, the pages stay.
        drag(row, QPoint(100, 20), QPoint(0, -120), 4, 10, 300);
        QCOMPARE(list->verticalScrollBar()->value(), 120);
        QCOMPARE(scroll(), 0);
        // Sideways: the pages turn.
        row = list->itemWidget(4);
        // 250 pixels is past the 200 middle, so the slow drag snaps on to page 1.
        drag(row, QPoint(300, 20), QPoint(-250, 0), 4, 10, 300);
        m_clock.advance(tk::PageView::kSnapDuration);
        QCOMPARE(view->currentPage(), 1);
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void atRestSchedulesNothingAndPaintsNothing()
    {
        auto *view = makeView(3);
        QVERIFY(QTest::qWaitForWindowExposed(view));
        drag(page(0), QPoint(300, 150), QPoint(-250, 0));
        m_clock.advance(tk::PageView::kSnapDuration);
        QCOMPARE(view->currentPage(), 1);
        views_test::verifyIdle(m_clock, view);
        // The paint check below only means something if the idle check ran fully.
        if (QTest::currentTestFailed())
            return;
        // Paints are seen: a page that asks for one is painted.
        views_test::PaintCounter paints(view);
        page(1)->update();
        QCoreApplication::processEvents();
        QVERIFY(paints.count > 0);
    }
};

QTEST_MAIN(TestPageView)
#include "tst_page_view.moc"
