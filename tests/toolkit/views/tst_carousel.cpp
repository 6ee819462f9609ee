/*
 * Checks tk::Carousel, a paged view that builds pages through a page builder and slides to the
 * next page on an autoplay timer. The fixture keeps one ManualClock in force for the whole run, so
 * autoplay, slides and drag snaps move only with m_clock.advance. cleanup requires that no timer
 * is left pending after each test. built() reports which page indexes exist at that moment, and
 * xOf gives where a page is drawn.
 */
#include "view_test_support.h"

#include <tk/clock.h>
#include <tk/views/carousel.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using views_test::drag;
using views_test::flushDeletes;

namespace {
// Width and height of the view, so one page is kSide pixels wide and page 1 sits at scroll value
// kSide.
constexpr int kSide = 360;
} // namespace

class TestCarousel : public QObject {
    Q_OBJECT

    // One clock for the whole run: the drag scrolling keeps its timers on the clock in force.
    tk::ManualClock m_clock;
    // Declared after m_clock, so it is built after that clock and destroyed before it.
    tk::ScopedClock m_scoped{m_clock};
    std::unique_ptr<tk::Carousel> m_view;
    int m_builds = 0;

    // Replaces any earlier carousel. The builder counts every page it makes in m_builds, and the
    // view is shown because it plays only while shown.
    tk::Carousel *makeCarousel(int count, bool wrap, bool autoPlay = true)
    {
        m_view = std::make_unique<tk::Carousel>();
        m_view->resize(kSide, kSide);
        m_view->setWrapAround(wrap);
        m_view->setAutoPlay(autoPlay);
        m_view->setPageBuilder([this](int) -> QWidget * {
            ++m_builds;
            return new views_test::PressableWidget;
        });
        m_view->setPageCount(count);
        m_view->show();
        return m_view.get();
    }

    std::vector<int> built() const { return views_test::builtIndexes(m_view.get()); }

    // Where page `index` is drawn now (it must exist).
    int xOf(int index) const { return m_view->pageWidget(index)->x(); }

private slots:
    // Destroying the view and flushing deferred deletes must leave no timer on the clock, even
    // when a slide was cut off midway.
    void cleanup()
    {
        m_view.reset();
        flushDeletes();
        m_builds = 0;
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void playsOnlyWithTwoOrMorePagesWhileShown_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("autoPlay");
        QTest::addColumn<bool>("playing");
        // Autoplay runs only with two or more pages, with or without wrap-around, and only while
        // autoPlay is on.
        QTest::newRow("no pages") << 0 << true << true << false;
        QTest::newRow("one page") << 1 << true << true << false;
        QTest::newRow("one page, no wrap-around") << 1 << false << true << false;
        QTest::newRow("two pages") << 2 << true << true << true;
        QTest::newRow("two pages, no wrap-around") << 2 << false << true << true;
        QTest::newRow("autoplay off") << 3 << true << false << false;
    }

    void playsOnlyWithTwoOrMorePagesWhileShown()
    {
        QFETCH(int, count);
        QFETCH(bool, wrap);
        QFETCH(bool, autoPlay);
        QFETCH(bool, playing);
        auto *view = makeCarousel(count, wrap, autoPlay);
        QSignalSpy changed(view, &tk::Carousel::currentPageChanged);
        QCOMPARE(view->isPlaying(), playing);
        QCOMPARE(m_clock.pendingTimers(), playing ? 1 : 0);
        m_clock.advance(20s);
        QCOMPARE(changed.isEmpty(), !playing);
        if (!playing) {
            // When not playing, only page 0 is built, and only once.
            QCOMPARE(m_builds, count > 0 ? 1 : 0);
            QCOMPARE(built(), count > 0 ? std::vector<int>{0} : std::vector<int>{});
        }
        // Hidden, it has no timer (a slide under way ends at once); shown again, it plays again.
        view->hide();
        QCOMPARE(m_clock.pendingTimers(), 0);
        view->show();
        QCOMPARE(view->isPlaying(), playing);
    }

    void slidesEveryIntervalAndWrapsForward()
    {
        auto *view = makeCarousel(3, true);
        QSignalSpy changed(view, &tk::Carousel::currentPageChanged);
        const double start = view->position();
        // The interval is 4000 ms: nothing moves 1 ms before it, and the slide starts exactly on
        // it.
        m_clock.advance(3999ms);
        QCOMPARE(view->position(), start);
        QVERIFY(!view->isMoving());
        m_clock.advance(1ms);
        QVERIFY(view->isMoving());
        // The slide takes 800 ms.
        m_clock.advance(400ms);
        QVERIFY(view->position() > start && view->position() < start + 1);
        // Midway through the slide, both the leaving page 0 and the arriving page 1 exist.
        // Afterwards only page 1 remains, at x 0.
        QCOMPARE(built(), (std::vector<int>{0, 1}));
        m_clock.advance(400ms);
        QVERIFY(!view->isMoving());
        QCOMPARE(view->currentPage(), 1);
        QCOMPARE(built(), std::vector<int>{1});
        QCOMPARE(xOf(1), 0);
        QCOMPARE(m_clock.pendingTimers(), 1); // only the autoplay timer
        m_clock.advance(4000ms);
        QCOMPARE(view->currentPage(), 2);

        // From the last page on to the first, still forward: the first page comes in from the right.
        const double last = view->position();
        // Intervals count from when a slide starts: slides began at 4000 and 8000, so 3200 ms from
        // 8800 reaches 12000, and 400 ms more is halfway through the 800 ms slide.
        m_clock.advance(3200ms + 400ms);
        QVERIFY(view->position() > last);
        QCOMPARE(built(), (std::vector<int>{0, 2}));
        // Going forward past the last page, page 0 enters from the right while page 2 leaves to
        // the left.
        QVERIFY(xOf(0) > 0 && xOf(2) < 0);
        m_clock.advance(400ms);
        QCOMPARE(view->currentPage(), 0);
        QCOMPARE(xOf(0), 0);
        QCOMPARE(views_test::pagesSeen(changed), (QList<int>{1, 2, 0}));
        // Destroyed in the middle of a slide, it leaves no timer behind (see cleanup).
        m_clock.advance(3600ms);
        QVERIFY(view->isMoving());
    }

    void withoutWrapAroundSlidesBackToTheFirst()
    {
        auto *view = makeCarousel(2, false);
        QSignalSpy changed(view, &tk::Carousel::currentPageChanged);
        // 4800 ms is one interval plus one 800 ms slide, which ends on page 1 at scroll value
        // kSide.
        m_clock.advance(4800ms);
        QCOMPARE(view->currentPage(), 1);
        QCOMPARE(view->horizontalScrollBar()->value(), kSide);
        // At 8400 ms the return slide is halfway: without wrap-around it scrolls back toward page
        // 0.
        m_clock.advance(3600ms);
        const int halfway = view->horizontalScrollBar()->value();
        QVERIFY(halfway > 0 && halfway < kSide);
        m_clock.advance(400ms);
        QCOMPARE(view->currentPage(), 0);
        QCOMPARE(view->horizontalScrollBar()->value(), 0);
        QCOMPARE(views_test::pagesSeen(changed), (QList<int>{1, 0}));
        // Nothing lies before the first page.
        view->setAutoPlay(false);
        // Dragging right on the first page reveals nothing. After the snap the scroll value is
        // still 0.
        drag(view->pageWidget(0), QPoint(100, 100), QPoint(200, 0));
        m_clock.advance(1s);
        QCOMPARE(view->horizontalScrollBar()->value(), 0);
        QCOMPARE(view->currentPage(), 0);
    }

    void wrapAroundShowsTheLastPageBeforeTheFirst()
    {
        auto *view = makeCarousel(3, true, false);
        QSignalSpy changed(view, &tk::Carousel::currentPageChanged);
        // With wrap-around, dragging right from page 0 builds page 2 to its left; after 100 pixels
        // it sits at 100 - kSide.
        QTest::mousePress(view->pageWidget(0), Qt::LeftButton, {}, QPoint(50, 100));
        QTest::mouseMove(view->viewport(), QPoint(150, 100), 10);
        QCOMPARE(built(), (std::vector<int>{0, 2}));
        QCOMPARE(xOf(2), 100 - kSide);
        QTest::mouseMove(view->viewport(), QPoint(250, 100), 10);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(250, 100), 10);
        // After a release 200 pixels into the drag, the snap settles on page 2.
        m_clock.advance(1s);
        QCOMPARE(view->currentPage(), 2);
        QCOMPARE(xOf(2), 0);
        QCOMPARE(views_test::pagesSeen(changed), QList<int>{2});
        // Jumps and slides address pages by index.
        view->animateToPage(1, 800ms);
        m_clock.advance(800ms);
        QCOMPARE(view->currentPage(), 1);
        view->jumpToPage(0);
        // With autoplay off, a jump builds only the target page and leaves no timer.
        QCOMPARE(built(), std::vector<int>{0});
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void aDragHoldsAutoplayUntilThePagesRest()
    {
        auto *view = makeCarousel(3, true);
        // 3900 ms leaves 100 ms before the slide is due. The drag stops autoplay and drops its
        // timer, so 10 s pass with no slide.
        m_clock.advance(3900ms);
        QTest::mousePress(view->pageWidget(0), Qt::LeftButton, {}, QPoint(300, 100));
        QTest::mouseMove(view->viewport(), QPoint(250, 100), 10);
        QTest::mouseMove(view->viewport(), QPoint(200, 100), 10);
        QVERIFY(!view->isPlaying());
        QCOMPARE(m_clock.pendingTimers(), 0);
        m_clock.advance(10s);
        QCOMPARE(view->currentPage(), 0);
        // Released after a pause: back to the page, then a whole interval before the next slide.
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(200, 100), 300);
        m_clock.advance(tk::PageView::kSnapDuration);
        QCOMPARE(view->currentPage(), 0);
        QVERIFY(view->isPlaying());
        m_clock.advance(3999ms);
        QVERIFY(!view->isMoving());
        m_clock.advance(1ms);
        QVERIFY(view->isMoving());
    }

    void pageCountAndSettingsStartAndStopTheTimer()
    {
        auto *view = makeCarousel(2, true);
        QVERIFY(view->isPlaying());
        // Going down to one page stops autoplay, and going up to three starts it again.
        view->setPageCount(1);
        QVERIFY(!view->isPlaying());
        QCOMPARE(m_clock.pendingTimers(), 0);
        view->setPageCount(3);
        QVERIFY(view->isPlaying());
        // A new interval starts at once.
        m_clock.advance(1000ms);
        // Changing the interval 1000 ms into an interval restarts the count, so the slide comes
        // 2000 ms after the change.
        view->setAutoPlayInterval(2000ms);
        m_clock.advance(1999ms);
        QVERIFY(!view->isMoving());
        m_clock.advance(1ms);
        QVERIFY(view->isMoving());
        // After the running slide has finished, with autoplay off, no timer remains.
        view->setAutoPlay(false);
        m_clock.advance(1s);
        QCOMPARE(m_clock.pendingTimers(), 0);
    }
};

QTEST_MAIN(TestCarousel)
#include "tst_carousel.moc"
