#include "tk/views/page_view.h"

#include "tk/shell/drag_scrolling.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tk {

namespace {
// A drag or a swipe that ends faster than this goes on to the next page in its direction.
constexpr double kFlickSpeed = 0.3; // pixels per millisecond
// Pixel scrolling without phases counts as ended after this pause.
constexpr milliseconds kWheelIdle{120};
constexpr qint64 kStaleWheelMs = 100;
// A wrapping view lays its pages out again and again, about this many slots in all, and moves
// back to the middle whenever it comes to rest.
constexpr int kWrapSlots = 200;

int wrapBlocks(int count)
{
    return std::max(3, (kWrapSlots + count - 1) / count);
}

int floorDiv(int a, int b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

QEasingCurve settleCurve()
{
    return QEasingCurve(QEasingCurve::OutCubic);
}
} // namespace

PageView::PageView(QWidget *parent) : LazyScrollView(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

PageView::~PageView() = default;

void PageView::setItemCount(int count)
{
    count = std::max(0, count);
    if (count == pageCount())
        return;
    restructure(count, m_wrapEnabled);
    pageCountChanged();
}

void PageView::setWrapping(bool on)
{
    if (on == m_wrapEnabled)
        return;
    restructure(pageCount(), on);
}

bool PageView::wrapping() const
{
    return m_wrapEnabled && pageCount() >= 2;
}

// A new count or wrapping: the view comes to rest on the current page (the last one when the
// current page is gone), keeping its widget when it stays.
void PageView::restructure(int count, bool wrap)
{
    stopMoving();
    const int oldSlot = nearestSlot();
    const bool keep = m_currentPage < count;
    const int page = keep ? m_currentPage : std::max(0, count - 1);
    const bool wraps = wrap && count >= 2;
    const int slot = (wraps ? (wrapBlocks(count) / 2) * count : 0) + page;
    if (keep)
        shiftSlots(slot - oldSlot);
    else
        clearItems();
    m_wrapEnabled = wrap;
    m_position = slot;
    if (count == pageCount())
        relayout();
    else
        LazyScrollView::setItemCount(count);
    cameToRest();
}

bool PageView::isMoving() const
{
    return m_dragging || m_wheelGesture || m_slide.isRunning();
}

void PageView::jumpToPage(int index)
{
    if (pageCount() == 0)
        return;
    stopMoving();
    placeAt(slotForPage(std::clamp(index, 0, pageCount() - 1)));
    cameToRest();
}

void PageView::animateToPage(int index, milliseconds duration, QEasingCurve curve)
{
    if (pageCount() == 0)
        return;
    slideTo(slotForPage(std::clamp(index, 0, pageCount() - 1)), duration, curve);
}

void PageView::nextPage(milliseconds duration, QEasingCurve curve)
{
    const int from = m_slide.isRunning() ? m_targetSlot : nearestSlot();
    if (from + 1 < slotCount())
        slideTo(from + 1, duration, curve);
}

void PageView::previousPage(milliseconds duration, QEasingCurve curve)
{
    const int from = m_slide.isRunning() ? m_targetSlot : nearestSlot();
    if (from > 0)
        slideTo(from - 1, duration, curve);
}

bool PageView::event(QEvent *event)
{
    if (event->type() == DragScrollEvent::eventType()) {
        const auto *drag = static_cast<DragScrollEvent *>(event);
        if (drag->phase() == DragScrollEvent::Started) {
            m_wheelIdle.stop();
            m_wheelGesture = false;
            beginInteraction();
            m_dragging = true;
        } else {
            m_dragging = false;
            settle(drag->velocity());
            event->accept();
        }
        return true;
    }
    return LazyScrollView::event(event);
}

void PageView::hideEvent(QHideEvent *event)
{
    LazyScrollView::hideEvent(event);
    if (m_wheelGesture)
        endWheelGesture(0);
    if (m_slide.isRunning())
        m_slide.finish();
}

void PageView::wheelEvent(QWheelEvent *event)
{
    const Qt::ScrollPhase phase = event->phase();
    if (phase == Qt::ScrollEnd || phase == Qt::ScrollMomentum) {
        if (m_wheelGesture) {
            // The fingers left the trackpad: settle now and let the momentum go by.
            endWheelGesture(event->timestamp());
            m_dropMomentum = phase != Qt::ScrollEnd;
            event->accept();
            return;
        }
        if (m_dropMomentum) {
            m_dropMomentum = phase != Qt::ScrollEnd;
            event->accept();
            return;
        }
    } else {
        m_dropMomentum = false;
    }

    const QPoint pixels = event->pixelDelta();
    int angle = event->angleDelta().x();
    if (pixels.isNull() && angle == 0 && (event->modifiers() & Qt::ShiftModifier))
        angle = event->angleDelta().y(); // Shift turns a vertical wheel sideways
    if ((pixels.x() == 0 && angle == 0) || slotCount() < 2 || pageWidth() <= 0) {
        event->ignore(); // vertical scrolling is for the views around
        return;
    }
    event->accept();

    if (!pixels.isNull()) {
        // A trackpad: the pages follow the fingers, then settle.
        const bool starting = !m_wheelGesture;
        if (starting) {
            m_wheelIdle.stop();
            beginInteraction();
            m_wheelGesture = true;
            m_wheelVelocity = {};
        } else if (const qint64 dt = qint64(event->timestamp()) - qint64(m_wheelTime); dt > 0) {
            const QPointF step = QPointF(pixels) / double(dt);
            m_wheelVelocity = m_wheelVelocity * 0.2 + step * 0.8;
        }
        m_wheelTime = event->timestamp();
        setOffset(offset() - QPoint(pixels.x(), 0));
        if (phase == Qt::NoScrollPhase)
            m_wheelIdle.start(kWheelIdle, [this] { endWheelGesture(0); });
        return;
    }

    // A wheel: a page for every notch.
    m_wheelAngle += angle;
    const int pages = m_wheelAngle / 120;
    m_wheelAngle -= pages * 120;
    if (pages == 0)
        return;
    const int from = m_slide.isRunning() ? m_targetSlot : nearestSlot();
    beginInteraction();
    slideTo(from - pages, kWheelPageDuration, settleCurve());
}

// At `time` (a wheel event's time stamp), or with 0 after a pause: the swipe had stopped then.
void PageView::endWheelGesture(quint64 time)
{
    m_wheelIdle.stop();
    if (!m_wheelGesture)
        return;
    m_wheelGesture = false;
    const bool moving = time != 0 && qint64(time) - qint64(m_wheelTime) <= kStaleWheelMs;
    settle(moving ? m_wheelVelocity : QPointF());
}

int PageView::slotCount() const
{
    return wrapping() ? pageCount() * wrapBlocks(pageCount()) : pageCount();
}

int PageView::indexOfSlot(int slot) const
{
    if (!wrapping())
        return slot;
    const int count = pageCount();
    return ((slot % count) + count) % count;
}

QSize PageView::contentSize(QSize viewport) const
{
    return {slotCount() * viewport.width(), viewport.height()};
}

QRect PageView::slotRect(int slot, QSize viewport) const
{
    return {slot * viewport.width(), 0, viewport.width(), viewport.height()};
}

std::pair<int, int> PageView::slotsMeeting(const QRect &area, QSize viewport) const
{
    const int width = viewport.width();
    if (width <= 0)
        return {0, 0};
    return {floorDiv(area.left(), width), floorDiv(area.right(), width) + 1};
}

QPoint PageView::offsetForRelayout(QSize viewport) const
{
    return {int(std::lround(m_position * viewport.width())), 0};
}

void PageView::laidOut()
{
    if (const int width = pageWidth(); width > 0)
        m_position = double(horizontalScrollBar()->value()) / width;
    const int page = slotCount() > 0 ? indexOfSlot(nearestSlot()) : 0;
    if (page != m_currentPage) {
        m_currentPage = page;
        emit currentPageChanged(page);
    }
}

int PageView::pageWidth() const
{
    return viewport()->width();
}

int PageView::nearestSlot() const
{
    if (slotCount() == 0)
        return 0;
    return std::clamp(int(std::floor(m_position + 0.5)), 0, slotCount() - 1);
}

// The slot of page `index` nearest to the one in view.
int PageView::slotForPage(int index) const
{
    if (!wrapping())
        return index;
    const int here = nearestSlot();
    return here - indexOfSlot(here) + index;
}

void PageView::stopMoving()
{
    m_slide.stop();
    m_targetSlot = -1;
    m_wheelIdle.stop();
    m_wheelGesture = false;
    m_wheelAngle = 0;
}

void PageView::placeAt(double position)
{
    m_position = position;
    setOffset({int(std::lround(position * pageWidth())), 0});
}

void PageView::slideTo(int slot, milliseconds duration, const QEasingCurve &curve)
{
    if (slotCount() == 0)
        return;
    slot = std::clamp(slot, 0, slotCount() - 1);
    const double from = m_position;
    m_slide.stop();
    m_targetSlot = -1;
    if (std::abs(from - slot) < 1e-9) {
        placeAt(slot);
        cameToRest();
        return;
    }
    m_targetSlot = slot;
    m_slide.start(
        duration, [this, from, slot](double progress) { placeAt(from + (slot - from) * progress); },
        [this] {
            m_targetSlot = -1;
            cameToRest();
        },
        curve);
}

// After a drag or a swipe: on to the next page when it was flicked, else to the nearest.
void PageView::settle(QPointF velocity)
{
    int slot = nearestSlot();
    if (velocity.x() <= -kFlickSpeed)
        slot = int(std::floor(m_position)) + 1;
    else if (velocity.x() >= kFlickSpeed)
        slot = int(std::ceil(m_position)) - 1;
    slideTo(slot, kSnapDuration, settleCurve());
}

void PageView::cameToRest()
{
    if (isMoving())
        return;
    recentre();
    if (m_interacting) {
        m_interacting = false;
        interactionEnded();
    }
}

// A wrapping view at rest moves back to the middle of its slots, keeping its page widget.
void PageView::recentre()
{
    if (!wrapping())
        return;
    const int slot = nearestSlot();
    const int middle = (wrapBlocks(pageCount()) / 2) * pageCount() + indexOfSlot(slot);
    if (middle == slot)
        return;
    shiftSlots(middle - slot);
    placeAt(m_position + (middle - slot));
}

void PageView::beginInteraction()
{
    m_slide.stop();
    m_targetSlot = -1;
    if (!m_interacting) {
        m_interacting = true;
        interactionStarted();
    }
}

} // namespace tk
