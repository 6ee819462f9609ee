#pragma once

#include "tk/clock.h"
#include "tk/shell/animation.h"
#include "tk/views/lazy_scroll_view.h"

#include <QEasingCurve>

namespace tk {

// Pages side by side, each filling the view, one per viewport width. A page is built when it
// comes into view and deleted when it leaves it: during a drag the two pages in view exist, at rest
// only the current one, so a page's own state starts afresh at each visit.
//
// The pages move by dragging (mouse, touch, stylus, trackpad; see tk::enableDragScrolling), by
// horizontal wheel or trackpad scrolling and by jumpToPage() / animateToPage(). When a drag or a
// scroll gesture ends the view slides on the tk::Clock to the nearest page, or on in the direction
// of a flick. currentPageChanged() follows the page that covers most of the view, also in the
// middle of a drag or an animation, once per change. A resize keeps the page in view. At rest, and
// while hidden (a slide under way ends at once), the view schedules no timer.
//
//   auto *pages = new tk::PageView(this);
//   pages->setPageBuilder([](int index) -> QWidget * { return makePage(index); });
//   pages->setPageCount(3);
//   connect(pages, &tk::PageView::currentPageChanged, this, &HomeScreen::showSelected);
//   pages->jumpToPage(2);
class PageView : public LazyScrollView {
    Q_OBJECT
public:
    using LazyScrollView::Builder;

    static constexpr milliseconds kSnapDuration{300};
    static constexpr milliseconds kWheelPageDuration{250};

    explicit PageView(QWidget *parent = nullptr);
    ~PageView() override;

    // index → a new page, which the view takes over.
    void setPageBuilder(Builder builder) { setBuilder(std::move(builder)); }
    int pageCount() const { return itemCount(); }
    // Keeps the current page when it still exists, else shows the last one.
    void setPageCount(int count) { setItemCount(count); }
    void setItemCount(int count) override;
    // The page's widget while it is built, else null.
    QWidget *pageWidget(int index) const { return itemWidget(index); }

    // The page that covers most of the view (0 without pages).
    int currentPage() const { return m_currentPage; }
    // Where the view is, in pages (1.5: halfway between the second and the third page).
    double position() const { return m_position; }
    // Still moving: dragged, scrolled or animated.
    bool isMoving() const;

    // Shows page `index` at once.
    void jumpToPage(int index);
    // Slides to page `index` on the tk::Clock.
    void animateToPage(int index, milliseconds duration,
                       QEasingCurve curve = QEasingCurve(QEasingCurve::InOutCubic));
    // The neighbours of the page in view (or of the one an animation is heading for); without
    // wrapping they stop at the ends.
    void nextPage(milliseconds duration, QEasingCurve curve = QEasingCurve(QEasingCurve::InOutCubic));
    void previousPage(milliseconds duration, QEasingCurve curve = QEasingCurve(QEasingCurve::InOutCubic));

signals:
    void currentPageChanged(int index);

protected:
    // With wrapping on and two or more pages the page after the last is the first again, and
    // before the first comes the last: the view goes on in the same direction.
    void setWrapping(bool on);
    bool wrapping() const;

    // A drag or a scroll gesture began; the view came to rest after it.
    virtual void interactionStarted() {}
    virtual void interactionEnded() {}
    // After setPageCount() changed the count.
    virtual void pageCountChanged() {}

    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

    int slotCount() const override;
    int indexOfSlot(int slot) const override;
    QSize contentSize(QSize viewport) const override;
    QRect slotRect(int slot, QSize viewport) const override;
    std::pair<int, int> slotsMeeting(const QRect &area, QSize viewport) const override;
    QPoint offsetForRelayout(QSize viewport) const override;
    void laidOut() override;

private:
    // Pages are always made afresh, fill the view, and only the pages in view exist.
    using LazyScrollView::setCacheExtent;
    using LazyScrollView::setPadding;
    using LazyScrollView::setReuse;

    int pageWidth() const;
    int nearestSlot() const;
    int slotForPage(int index) const;
    void restructure(int count, bool wrap);
    void stopMoving();
    void placeAt(double position);
    void slideTo(int slot, milliseconds duration, const QEasingCurve &curve);
    void settle(QPointF velocity);
    void cameToRest();
    void recentre();
    void beginInteraction();
    void endWheelGesture(quint64 time);

    bool m_wrapEnabled = false;
    int m_currentPage = 0;
    double m_position = 0; // in slots
    int m_targetSlot = -1; // while an animation runs
    bool m_dragging = false;
    bool m_interacting = false; // from interactionStarted() to interactionEnded()
    Animation m_slide;

    // Wheel and trackpad scrolling.
    bool m_wheelGesture = false; // the pages follow pixel scrolling until it ends
    bool m_dropMomentum = false; // the gesture ended: the momentum that trails it is ignored
    int m_wheelAngle = 0;        // notches not yet turned into pages, in eighths of a degree
    quint64 m_wheelTime = 0;
    QPointF m_wheelVelocity;
    Timer m_wheelIdle;
};

} // namespace tk
