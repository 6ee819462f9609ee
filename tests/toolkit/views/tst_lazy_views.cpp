/*
 * Checks the lazy list and grid views, which call a builder only for the indexes that meet the
 * viewport and a margin around it, and let cells go, or hand them to a rebinder, as the view
 * scrolls. Each test makes its view through `make`, which keeps it in m_view; cleanup destroys it
 * and then requires that no Cell is left alive and no timer is pending on the fixture's manual
 * clock. Cell counts its live instances, so tests can compare the view's builtCount() with the
 * cells that really exist, and checkViewportCovered walks each row the viewport meets to check
 * that its cells exist, show the right index and are visible. Timed behaviour, such as the fling
 * after a quick drag, runs only when a test advances the clock.
 */
#include "scroll_bar_input.h"
#include "view_test_support.h"

#include <tk/clock.h>
#include <tk/views/lazy_grid_view.h>
#include <tk/views/lazy_list_view.h>

#include <QScrollBar>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace std::chrono_literals;
using views_test::drag;
using views_test::flushDeletes;

namespace {

// A cell that knows the index it shows and counts the cells alive.
class Cell : public views_test::PressableWidget {
public:
    // The counter rises here and falls in the destructor, so it always equals the cells that exist
    // across every view.
    explicit Cell(int index) : index(index) { ++alive; }
    ~Cell() override { --alive; }

    int index;
    static inline int alive = 0;
};

// Half-open: range(0, 9) gives 0 to 8, and first >= last gives an empty vector.
std::vector<int> range(int first, int last)
{
    std::vector<int> values;
    for (int i = first; i < last; ++i)
        values.push_back(i);
    return values;
}

// One value for each way of scrolling in the data-driven test; HomeAfterEnd presses End and then
// Home.
enum class Scroll { Down, PageDown, End, HomeAfterEnd, WheelNotch, ScrollBar, DragUp };

} // namespace

// Registers Scroll so it can be a QTest data column.
Q_DECLARE_METATYPE(Scroll)

class TestLazyViews : public QObject {
    Q_OBJECT

    // One clock for the whole run: the drag scrolling keeps its timers on the clock in force.
    tk::ManualClock m_clock;
    // Installs m_clock as the clock in force for as long as the fixture lives.
    tk::ScopedClock m_scoped{m_clock};
    // The view under test; `make` replaces it and cleanup destroys it before counting the cells
    // left.
    std::unique_ptr<tk::LazyScrollView> m_view;
    // Counts builder calls; cleanup sets it back to zero for the next test.
    int m_builds = 0;

    template <typename View>
    View *make(int count, QSize size)
    {
        auto view = std::make_unique<View>();
        View *raw = view.get();
        // Moving the new view in destroys the previous one, if any, before the new one is set up.
        m_view = std::move(view);
        raw->resize(size);
        // Each call counts one build and hands the view a fresh Cell that knows its index.
        raw->setBuilder([this](int index) -> QWidget * {
            ++m_builds;
            return new Cell(index);
        });
        raw->setItemCount(count);
        raw->show();
        return raw;
    }

    tk::LazyListView *makeList(int count = 1000)
    {
        // The view starts empty and gets its row height before its count, so rows are first built
        // 50 high. With 1000 rows the content is 50000 high, so the scroll bar reaches 49700 over
        // a 300 viewport.
        auto *list = make<tk::LazyListView>(0, {300, 300});
        list->setRowHeight(50);
        list->setItemCount(count);
        return list;
    }

    std::vector<int> built() const { return views_test::builtIndexes(m_view.get()); }

    int children() const
    {
        flushDeletes();
        // Counts only direct children of the viewport, the level compared with builtCount() and
        // Cell::alive.
        return int(m_view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size());
    }

    // Every item that meets the viewport exists, shows its index and is seen.
    void checkViewportCovered(double rowStride, int columns)
    {
        const int top = m_view->verticalScrollBar()->value();
        const int bottom = top + m_view->viewport()->height();
        // Starts at the row holding the top edge and stops at the first row that begins at or
        // below the bottom. Worked: stride 50, top 575, viewport 300 give bottom 875 and rows 11
        // to 17, since row 18 begins at 900.
        for (int row = int(top / rowStride); std::lround(row * rowStride) < bottom; ++row) {
            for (int column = 0; column < columns; ++column) {
                const int index = row * columns + column;
                // The last row may be partly filled; past the final item there is nothing more to
                // check.
                if (index >= m_view->itemCount())
                    return;
                QWidget *widget = m_view->itemWidget(index);
                QVERIFY2(widget, qPrintable(QStringLiteral("item %1 missing").arg(index)));
                QCOMPARE(static_cast<Cell *>(widget)->index, index);
                QVERIFY(widget->isVisible());
                if (widget->geometry().bottom() >= 0) // not only the spacing under it in view
                    QVERIFY(widget->geometry().intersects(m_view->viewport()->rect()));
            }
        }
    }

private slots:
    void cleanup()
    {
        // The view goes first so its cells are destroyed; then every test must have left no cell
        // alive and nothing scheduled on the clock.
        m_view.reset();
        flushDeletes();
        m_builds = 0;
        QCOMPARE(Cell::alive, 0);
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    void gridOfTenThousandCellsHoldsOnlyTheCellsInView()
    {
        auto *grid = make<tk::LazyGridView>(0, {600, 400});
        grid->setColumnCount(3);
        grid->setSpacing(16, 16);
        grid->setItemCount(10000);
        QVERIFY(grid->verticalScrollBar()->isVisible());
        // Rows repeat every cell height plus the vertical spacing of 16.
        const double stride = grid->cellSize().height() + 16;
        // The rows that meet the viewport and its margins above and below, and one row cut.
        const int most = 3 * (int(std::ceil((400 + 2 * grid->cacheExtent()) / stride)) + 1);
        // A guarded pointer, so the test can later see that the first cell was deleted once it
        // left the margins.
        QPointer<QWidget> first = grid->itemWidget(0);
        QVERIFY(first);

        QScrollBar *bar = grid->verticalScrollBar();
        int peak = 0;
        // Walks the whole scroll range 97 pixels at a time; at each stop the viewport's children,
        // builtCount() and the live cells must all agree and the viewport must be covered.
        for (int value = 0; value <= bar->maximum(); value += 97) {
            bar->setValue(value);
            const int count = children();
            peak = std::max(peak, count);
            QCOMPARE(count, grid->builtCount());
            QCOMPARE(Cell::alive, count);
            checkViewportCovered(stride, 3);
        }
        bar->setValue(bar->maximum());
        // At the very end the last index, 9999, is among the built cells.
        QCOMPARE(built().back(), 9999);
        checkViewportCovered(stride, 3);
        QVERIFY2(peak <= most, qPrintable(QStringLiteral("%1 cells alive, at most %2 fit").arg(peak).arg(most)));
        // At least three rows of three cells were alive at some point.
        QVERIFY(peak >= 9);
        // With no rebinder, a cell scrolled far away is deleted.
        QVERIFY(!first);

        // Back at the top the first cells are built again.
        const int builds = m_builds;
        bar->setValue(0);
        QVERIFY(grid->itemWidget(0));
        // Going back builds the first cells anew, which shows up as new builder calls.
        QVERIFY(m_builds > builds);
        QCOMPARE(built().front(), 0);
        QVERIFY(children() <= most);
    }

    void gridCellsShareTheWidth_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<double>("aspect");
        QTest::addColumn<QMargins>("padding");
        QTest::newRow("three square columns") << 3 << 16 << 1.0 << QMargins();
        QTest::newRow("two wide columns with padding") << 2 << 10 << 2.0 << QMargins(12, 8, 20, 4);
        QTest::newRow("one column") << 1 << 0 << 1.0 << QMargins(5, 5, 5, 5);
        QTest::newRow("four tall columns") << 4 << 7 << 0.75 << QMargins(0, 30, 0, 0);
    }

    void gridCellsShareTheWidth()
    {
        QFETCH(int, columns);
        QFETCH(int, spacing);
        QFETCH(double, aspect);
        QFETCH(QMargins, padding);
        auto *grid = make<tk::LazyGridView>(0, {617, 2000});
        grid->setColumnCount(columns);
        grid->setSpacing(spacing, spacing);
        grid->setAspectRatio(aspect);
        grid->setPadding(padding);
        grid->setItemCount(2 * columns);
        const int width = grid->viewport()->width();
        QCOMPARE(width, 617); // everything fits: no scroll bar
        // Worked: three columns spaced 16 give (617 - 32) / 3 = 195; two columns spaced 10 with
        // padding 12 and 20 give (617 - 32 - 10) / 2 = 287.5 wide and 143.75 high at aspect 2.
        const double cellWidth = (width - padding.left() - padding.right() - (columns - 1) * spacing) / double(columns);
        QCOMPARE(grid->cellSize(), QSizeF(cellWidth, cellWidth / aspect));
        for (int index = 0; index < 2 * columns; ++index) {
            const QRect cell = grid->itemWidget(index)->geometry();
            // Fractional cell sizes are rounded to whole pixels, so each cell may be off by one.
            QVERIFY(std::abs(cell.width() - cellWidth) <= 1);
            QVERIFY(std::abs(cell.height() - cellWidth / aspect) <= 1);
        }
        const QRect first = grid->itemWidget(0)->geometry();
        QCOMPARE(first.topLeft(), QPoint(padding.left(), padding.top()));
        // The last column ends exactly at the right padding; rounding leaves no pixel over.
        QCOMPARE(grid->itemWidget(columns - 1)->geometry().right() + 1, width - padding.right());
        if (columns > 1)
            QCOMPARE(grid->itemWidget(1)->geometry().left() - first.right() - 1, spacing);
        // The second row starts one cell height and one spacing below the top padding, rounded to
        // a pixel.
        QCOMPARE(grid->itemWidget(columns)->geometry().top(), qRound(padding.top() + cellWidth / aspect + spacing));
    }

    void gridDecidesItsScrollBarFromTheFullWidth()
    {
        // Too tall by one pixel: the bar shows, over the cell, which keeps the whole width.
        auto *grid = make<tk::LazyGridView>(0, {400, 399});
        // One square cell as wide as the view is 400 high, one pixel more than the 399 viewport,
        // so the bar's maximum is 1.
        grid->setColumnCount(1);
        grid->setItemCount(1);
        QVERIFY(grid->verticalScrollBar()->isVisible());
        QCOMPARE(grid->viewport()->width(), 400);
        QCOMPARE(grid->itemWidget(0)->geometry(), QRect(0, 0, 400, 400));
        QCOMPARE(grid->verticalScrollBar()->maximum(), 1);
        // At 400 high the cell fits exactly, the bar hides and the viewport still takes the whole
        // widget.
        grid->resize(400, 400);
        QVERIFY(!grid->verticalScrollBar()->isVisible());
        QCOMPARE(grid->viewport()->geometry(), QRect(0, 0, 400, 400));
        QCOMPARE(grid->itemWidget(0)->geometry(), QRect(0, 0, 400, 400));
    }

    void gridsScrollBarTakesNoWidthFromTheColumns_data()
    {
        QTest::addColumn<bool>("thin");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("the style's bar") << false << Qt::LeftToRight;
        QTest::newRow("a thin bar styled once shown") << true << Qt::LeftToRight;
        QTest::newRow("right to left") << false << Qt::RightToLeft;
        QTest::newRow("a thin bar, right to left") << true << Qt::RightToLeft;
    }
    // The bar lies over the trailing edge of the last column: the three columns share the whole
    // width as they do without a bar, and the bar still takes the wheel and drags.
    void gridsScrollBarTakesNoWidthFromTheColumns()
    {
        QFETCH(bool, thin);
        QFETCH(Qt::LayoutDirection, direction);
        auto *grid = make<tk::LazyGridView>(0, {500, 400});
        grid->setLayoutDirection(direction);
        grid->setColumnCount(3);
        grid->setSpacing(16, 16);
        grid->setItemCount(30);
        QScrollBar *bar = grid->verticalScrollBar();
        if (thin) {
            bar->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 6px; border: none; }"
                                              "QScrollBar::add-line, QScrollBar::sub-line { height: 0; border: none; }"));
            // Processes pending events so the new style sheet has taken effect before the bar is
            // measured.
            QCoreApplication::processEvents();
        }
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->width(), thin ? 6 : bar->sizeHint().width());
        QCOMPARE(grid->viewport()->geometry(), QRect(0, 0, 500, 400));
        // (500 - 2 * 16) / 3 = 156, and the third column starts at 2 * (156 + 16) = 344 whether or
        // not the bar shows.
        QCOMPARE(grid->cellSize(), QSizeF(156, 156));
        QCOMPARE(grid->itemWidget(0)->geometry(), QRect(0, 0, 156, 156));
        QCOMPARE(grid->itemWidget(2)->geometry(), QRect(344, 0, 156, 156));
        // Over the viewport at its trailing edge, and on top.
        const QRect barRect(bar->mapTo(grid, QPoint(0, 0)), bar->size());
        QCOMPARE(barRect.height(), 400);
        if (direction == Qt::LeftToRight)
            QCOMPARE(barRect.right(), 499);
        else
            QCOMPARE(barRect.left(), 0);
        // The bar, not a cell, is found at its own centre, so it lies above the viewport's cells.
        QCOMPARE(grid->childAt(barRect.center()), bar);

        QVERIFY(scroll_bar_input::wheelNotch(bar));
        QCOMPARE(bar->value(), 120);
        scroll_bar_input::dragHandle(bar, QPoint(0, 40));
        QVERIFY2(bar->value() > 200, qPrintable(QString::number(bar->value())));
        checkViewportCovered(156 + 16, 3);

        // Fewer cells, no bar: the same columns.
        grid->setItemCount(6);
        // Six cells make two rows, 156 + 16 + 156 = 328 high, which fit in 400, so the bar hides.
        QVERIFY(!bar->isVisible());
        QCOMPARE(grid->viewport()->geometry(), QRect(0, 0, 500, 400));
        QCOMPARE(grid->itemWidget(2)->geometry(), QRect(344, 0, 156, 156));
    }

    void listBuildsTheRowsInViewAndFollowsItsCount()
    {
        auto *list = makeList();
        QCOMPARE(list->cacheExtent(), tk::LazyListView::kDefaultCacheExtent);
        // 300 in view and 120 below.
        QCOMPARE(built(), range(0, 9));
        QVERIFY(list->verticalScrollBar()->isVisible());
        // Row 2 starts at 2 * 50 and spans the whole viewport width.
        QCOMPARE(list->itemWidget(2)->geometry(), QRect(0, 100, list->viewport()->width(), 50));
        QCOMPARE(m_builds, 9);

        // Five rows are 250 high, less than the viewport, so the bar hides and each row takes the
        // full 300.
        list->setItemCount(5);
        QCOMPARE(built(), range(0, 5));
        QVERIFY(!list->verticalScrollBar()->isVisible());
        QCOMPARE(list->itemWidget(4)->width(), 300);
        // An empty view keeps no cells at all.
        list->setItemCount(0);
        QCOMPARE(built(), std::vector<int>{});
        QCOMPARE(Cell::alive, 0);
        list->setItemCount(1000);
        QCOMPARE(built(), range(0, 9));

        // Fewer rows while scrolled further down: the view moves up to its new end.
        list->verticalScrollBar()->setValue(20000);
        list->setItemCount(20);
        QCOMPARE(list->verticalScrollBar()->value(), 20 * 50 - 300);
        // 20 rows end at 1000, so the view moves to 700; with 120 above it the margin reaches 580,
        // inside row 11, and rows 11 to 19 are built.
        QCOMPARE(built(), range(11, 20));
        checkViewportCovered(50, 1);
        // Padding moves the rows, and the margins reach into it.
        list->setPadding(QMargins(10, 40, 10, 40));
        // 40 + 1000 + 40 - 300 = 780.
        QCOMPARE(list->verticalScrollBar()->maximum(), 40 + 20 * 50 + 40 - 300);
        QCOMPARE(list->itemWidget(19)->geometry().left(), 10);
    }

    void scrollsByKeysWheelScrollBarAndDrag_data()
    {
        QTest::addColumn<Scroll>("action");
        QTest::addColumn<int>("expected");
        // 1000 rows of 50 in a 300 viewport: 49700.
        const int end = 1000 * 50 - 300;
        QTest::newRow("arrow down") << Scroll::Down << 40;
        QTest::newRow("page down") << Scroll::PageDown << 300;
        QTest::newRow("end") << Scroll::End << end;
        QTest::newRow("home") << Scroll::HomeAfterEnd << 0;
        QTest::newRow("wheel notch") << Scroll::WheelNotch << 120;
        QTest::newRow("scroll bar") << Scroll::ScrollBar << 7777;
        QTest::newRow("drag") << Scroll::DragUp << 150;
    }

    void scrollsByKeysWheelScrollBarAndDrag()
    {
        QFETCH(Scroll, action);
        QFETCH(int, expected);
        auto *list = makeList();
        switch (action) {
        case Scroll::Down:
            QTest::keyClick(list, Qt::Key_Down);
            break;
        case Scroll::PageDown:
            QTest::keyClick(list, Qt::Key_PageDown);
            break;
        case Scroll::End:
            QTest::keyClick(list, Qt::Key_End);
            break;
        case Scroll::HomeAfterEnd:
            QTest::keyClick(list, Qt::Key_End);
            QTest::keyClick(list, Qt::Key_Home);
            break;
        case Scroll::WheelNotch:
            QVERIFY(views_test::wheel(list->viewport(), {}, {0, -120}));
            break;
        case Scroll::ScrollBar:
            list->verticalScrollBar()->setValue(7777);
            break;
        case Scroll::DragUp:
            // Drags row 4 upward by 150 pixels.
            drag(list->itemWidget(4), QPoint(100, 25), QPoint(0, -150), 3, 10, 300);
            break;
        }
        QCOMPARE(list->verticalScrollBar()->value(), expected);
        checkViewportCovered(50, 1);
        QCOMPARE(children(), list->builtCount());
        // A 300 viewport with 120 on each side spans 540 pixels, which at most 12 rows of 50 can
        // meet.
        QVERIFY(list->builtCount() <= 12);
    }

    void reloadAndRebuildMakeNewWidgets()
    {
        auto *list = makeList();
        QPointer<QWidget> third = list->itemWidget(3);
        QPointer<QWidget> fourth = list->itemWidget(4);
        list->rebuild(3);
        // Only index 3 is built again: 9 first builds plus 1. The old third widget is gone, the
        // fourth kept, and the new one sits at 3 * 50.
        QCOMPARE(m_builds, 10);
        QCOMPARE(built(), range(0, 9));
        QVERIFY(!third && fourth);
        QCOMPARE(list->itemWidget(3)->geometry().top(), 150);
        list->rebuild(500); // not built: nothing happens
        QCOMPARE(m_builds, 10);
        // All nine built rows are built again, 9 + 1 + 9 = 19, so the old fourth widget is gone
        // too.
        list->reloadVisible();
        QCOMPARE(m_builds, 19);
        QCOMPARE(built(), range(0, 9));
        QVERIFY(!fourth);
        checkViewportCovered(50, 1);
    }

    void aRebinderReusesWidgetsInsteadOfDeletingThem()
    {
        auto *list = makeList();
        int rebinds = 0;
        // The rebinder points a kept cell at its new index instead of the view deleting it and
        // building another.
        list->setReuse([&rebinds](QWidget *widget, int index) {
            static_cast<Cell *>(widget)->index = index;
            ++rebinds;
        });
        QScrollBar *bar = list->verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += 130) {
            bar->setValue(value);
            checkViewportCovered(50, 1);
        }
        flushDeletes();
        // No widget was deleted or built after the first screenful and its neighbours.
        QVERIFY(Cell::alive <= 14);
        // Every cell ever built is still alive, so none was deleted.
        QCOMPARE(m_builds, Cell::alive);
        // Scrolling through 1000 rows rebinds far more than it builds.
        QVERIFY(rebinds > 900);
        // reloadVisible() rebinds in place.
        const int before = rebinds;
        list->reloadVisible();
        QCOMPARE(rebinds, before + list->builtCount());
        QCOMPARE(m_builds, Cell::alive);
        // Without the rebinder the kept widgets go.
        list->setReuse({});
        flushDeletes();
        QCOMPARE(Cell::alive, list->builtCount());
    }

    void anOpaqueViewPaintsOnlyWhatComesIntoView_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<int>("fewestPaints");
        QTest::addColumn<int>("mostPaints");
        // 10 pixels on, seven rows meet the view: over an opaque viewport only the rows at the
        // strip coming in are painted, over a transparent one all of them.
        QTest::newRow("opaque") << QColor(Qt::white) << 1 << 2;
        // An invalid colour leaves the viewport transparent; 100 is only a loose upper bound.
        QTest::newRow("transparent") << QColor() << 7 << 100;
    }

    void anOpaqueViewPaintsOnlyWhatComesIntoView()
    {
        QFETCH(QColor, background);
        QFETCH(int, fewestPaints);
        QFETCH(int, mostPaints);
        auto *list = makeList();
        list->setBackgroundColor(background);
        QVERIFY(QTest::qWaitForWindowExposed(list));
        QCoreApplication::processEvents();
        views_test::PaintCounter paints(list->viewport(), false);
        list->verticalScrollBar()->setValue(10);
        QCoreApplication::processEvents();
        QVERIFY2(paints.count >= fewestPaints && paints.count <= mostPaints, qPrintable(QString::number(paints.count)));
        // The strip that just came in at the bottom shows the background colour.
        if (background.isValid())
            QCOMPARE(list->viewport()->grab().toImage().pixelColor(150, 295), background);
    }

    void atRestSchedulesNothingAndPaintsNothing()
    {
        auto *list = makeList();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        // A quick drag flings the list on until it rests.
        drag(list->itemWidget(5), QPoint(100, 25), QPoint(0, -200), 4, 10, 10);
        // The fling runs on timers of the manual clock, so they stay pending until the clock is
        // advanced.
        QVERIFY(m_clock.pendingTimers() > 0);
        // Ten seconds on the manual clock run the fling to its end.
        m_clock.advance(10s);
        QVERIFY(list->verticalScrollBar()->value() > 200);
        views_test::verifyIdle(m_clock, list);
        // Stops if the idle check failed, so the paint check below does not add a second,
        // misleading failure.
        if (QTest::currentTestFailed())
            return;
        // Paints are seen: scrolling paints.
        views_test::PaintCounter paints(list);
        list->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        QVERIFY(paints.count > 0);
    }
};

QTEST_MAIN(TestLazyViews)
#include "tst_lazy_views.moc"
