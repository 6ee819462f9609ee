#include "tk/views/lazy_scroll_view.h"

#include "tk/shell/drag_scrolling.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace tk {

namespace {
// One step of the arrow keys; the wheel moves three of them per notch (the platform's setting).
constexpr int kLineStep = 40;
// Ranges are set again at most this often in one relayout (a scroll bar that appears narrows the
// viewport, which asks for one more pass).
constexpr int kMaxRangePasses = 4;
} // namespace

LazyScrollView::LazyScrollView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The content shows through: the view paints nothing of its own.
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setSingleStep(kLineStep);
    verticalScrollBar()->setSingleStep(kLineStep);
    enableDragScrolling(this);
}

LazyScrollView::~LazyScrollView() = default;

int LazyScrollView::builtCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const auto &entry) { return entry.second.widget; }));
}

std::vector<int> LazyScrollView::builtIndexes() const
{
    std::vector<int> indexes;
    for (const auto &[slot, item] : m_items)
        if (item.widget)
            indexes.push_back(indexOfSlot(slot));
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void LazyScrollView::setItemCount(int count)
{
    count = std::max(0, count);
    if (count == m_count)
        return;
    m_count = count;
    relayout();
}

void LazyScrollView::setBuilder(Builder builder)
{
    m_builder = std::move(builder);
    clearItems();
    layoutItems();
}

void LazyScrollView::setReuse(Rebinder rebind)
{
    m_rebind = std::move(rebind);
    if (!m_rebind) {
        for (const auto &widget : std::exchange(m_pool, {}))
            if (widget)
                widget->deleteLater();
    }
}

void LazyScrollView::reloadVisible()
{
    std::vector<int> taken;
    for (const auto &entry : m_items)
        taken.push_back(entry.first);
    for (int slot : taken)
        if (auto it = m_items.find(slot); it != m_items.end())
            rebuildSlot(slot, it->second);
    layoutItems();
}

void LazyScrollView::rebuild(int index)
{
    std::vector<int> taken;
    for (const auto &entry : m_items)
        if (indexOfSlot(entry.first) == index)
            taken.push_back(entry.first);
    for (int slot : taken)
        if (auto it = m_items.find(slot); it != m_items.end())
            rebuildSlot(slot, it->second);
    if (!taken.empty())
        layoutItems();
}

QWidget *LazyScrollView::itemWidget(int index) const
{
    for (const auto &[slot, item] : m_items)
        if (indexOfSlot(slot) == index && item.widget)
            return item.widget;
    return nullptr;
}

void LazyScrollView::setCacheExtent(int pixels)
{
    m_cacheExtent = std::max(0, pixels);
    layoutItems();
}

void LazyScrollView::setPadding(QMargins padding)
{
    if (padding == m_padding)
        return;
    m_padding = padding;
    relayout();
}

void LazyScrollView::setBackgroundColor(const QColor &color)
{
    QPalette palette = viewport()->palette();
    if (color.isValid())
        palette.setColor(viewport()->backgroundRole(), color);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(color.isValid());
}

QPoint LazyScrollView::offsetForRelayout(QSize) const
{
    return offset();
}

QPoint LazyScrollView::offset() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void LazyScrollView::setOffset(QPoint offset)
{
    const bool nested = m_placingOffset;
    m_placingOffset = true;
    horizontalScrollBar()->setValue(offset.x());
    verticalScrollBar()->setValue(offset.y());
    m_placingOffset = nested;
    if (!nested)
        layoutItems();
}

void LazyScrollView::shiftSlots(int delta)
{
    if (delta == 0)
        return;
    std::map<int, Item> shifted;
    for (auto &[slot, item] : m_items)
        shifted.emplace(slot + delta, std::move(item));
    m_items = std::move(shifted);
}

void LazyScrollView::clearItems()
{
    const auto items = std::exchange(m_items, {});
    for (const auto &[slot, item] : items)
        if (item.widget) {
            item.widget->hide();
            item.widget->deleteLater();
        }
    for (const auto &widget : std::exchange(m_pool, {}))
        if (widget)
            widget->deleteLater();
}

void LazyScrollView::setVerticalBarPolicy(Qt::ScrollBarPolicy policy)
{
    m_verticalPolicy = policy;
    relayout();
}

void LazyScrollView::setVerticalBarOverContent(bool over)
{
    if (over == m_barOverContent)
        return;
    m_barOverContent = over;
    relayout();
}

void LazyScrollView::relayout()
{
    if (m_settingRanges) {
        m_relayoutAgain = true;
        return;
    }
    m_settingRanges = true;
    for (int pass = 0; pass < kMaxRangePasses; ++pass) {
        m_relayoutAgain = false;
        // Inside a resize the bar was decided before the scroll area laid out its children, and
        // must not change under it.
        if (!m_inResize)
            applyBarPolicy(); // may resize the viewport: one more pass
        const QSize viewportSize = viewport()->size();
        const QPoint keep = offsetForRelayout(viewportSize);
        const QSize content = contentSize(viewportSize);
        QScrollBar *h = horizontalScrollBar();
        QScrollBar *v = verticalScrollBar();
        h->setRange(0, std::max(0, content.width() - viewportSize.width()));
        h->setPageStep(std::max(1, viewportSize.width()));
        v->setRange(0, std::max(0, content.height() - viewportSize.height()));
        v->setPageStep(std::max(1, viewportSize.height()));
        h->setValue(keep.x());
        v->setValue(keep.y());
        if (!m_relayoutAgain)
            break;
    }
    m_settingRanges = false;
    layoutItems();
}

QSize LazyScrollView::fullViewportSize() const
{
    // The maximum leaves out the margins, so the margin given up to a bar over the content widens
    // it; it also leaves out a bar that is always on.
    QSize full = maximumViewportSize();
    full.rwidth() -= m_barOverlap.left() + m_barOverlap.right();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        full.rwidth() += verticalScrollBar()->sizeHint().width();
    return full;
}

// The vertical bar, decided from the whole width, so that the narrower content under a bar cannot
// take the bar away again. A bar over the content widens the viewport under it by the bar's width,
// on the side where the scroll area places the bar.
void LazyScrollView::applyBarPolicy()
{
    Qt::ScrollBarPolicy bar = m_verticalPolicy;
    if (bar == Qt::ScrollBarAsNeeded) {
        const QSize full = fullViewportSize();
        bar = contentSize(full).height() > full.height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    }
    // A bar that comes places itself before the viewport widens under it; one that goes leaves
    // once the viewport is back beside it.
    if (bar == Qt::ScrollBarAlwaysOn && verticalScrollBarPolicy() != bar)
        setVerticalScrollBarPolicy(bar);
    QMargins overlap;
    if (m_barOverContent && bar == Qt::ScrollBarAlwaysOn) {
        const int width = verticalScrollBar()->sizeHint().width();
        overlap = isRightToLeft() ? QMargins(width, 0, 0, 0) : QMargins(0, 0, width, 0);
    }
    if (overlap != m_barOverlap) {
        const QMargins margins = viewportMargins() + m_barOverlap - overlap;
        m_barOverlap = overlap;
        setViewportMargins(margins);
    }
    if (verticalScrollBarPolicy() != bar)
        setVerticalScrollBarPolicy(bar);
}

bool LazyScrollView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        applyBarPolicy(); // before the scroll area places its bars and viewport
        break;
    case QEvent::LayoutRequest:
    case QEvent::LayoutDirectionChange:
        // A bar over the content follows the bar's width (a style sheet given later) and its side.
        if (m_barOverContent) {
            const bool handled = QAbstractScrollArea::event(event);
            relayout();
            return handled;
        }
        break;
    default:
        break;
    }
    return QAbstractScrollArea::event(event);
}

void LazyScrollView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const bool nested = m_inResize;
    m_inResize = true;
    relayout();
    m_inResize = nested;
}

void LazyScrollView::scrollContentsBy(int dx, int dy)
{
    if (m_settingRanges || m_placingOffset)
        return;
    // Moves the items and, over an opaque viewport, shifts the pixels drawn already instead of
    // painting everything again.
    viewport()->scroll(dx, dy);
    layoutItems();
}

void LazyScrollView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Home:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        event->accept();
        return;
    case Qt::Key_End:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        event->accept();
        return;
    default:
        // Page Up/Down and the arrows step the scroll bars.
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void LazyScrollView::layoutItems()
{
    if (m_layingOut) {
        m_layoutAgain = true;
        return;
    }
    m_layingOut = true;
    do {
        m_layoutAgain = false;
        const QSize viewportSize = viewport()->size();
        const QPoint scroll = offset();
        int first = 0;
        int last = 0;
        if (!viewportSize.isEmpty() && slotCount() > 0) {
            const QRect area = QRect(scroll, viewportSize)
                                   .adjusted(-m_cacheExtent, -m_cacheExtent, m_cacheExtent, m_cacheExtent);
            std::tie(first, last) = slotsMeeting(area, viewportSize);
            first = std::clamp(first, 0, slotCount());
            last = std::clamp(last, first, slotCount());
        }
        for (auto it = m_items.begin(); it != m_items.end();) {
            if (it->first < first || it->first >= last) {
                QPointer<QWidget> widget = it->second.widget;
                it = m_items.erase(it);
                release(widget);
            } else {
                ++it;
            }
        }
        for (int slot = first; slot < last && !m_layoutAgain; ++slot) {
            if (m_items.count(slot))
                continue;
            QWidget *widget = obtain(slot);
            m_items[slot].widget = widget;
        }
        if (m_layoutAgain)
            continue;
        for (const auto &[slot, item] : m_items) {
            QWidget *widget = item.widget;
            if (!widget)
                continue;
            widget->setGeometry(slotRect(slot, viewportSize).translated(-scroll));
            if (widget->isHidden())
                widget->show();
        }
    } while (m_layoutAgain);
    m_layingOut = false;
    laidOut();
}

QWidget *LazyScrollView::obtain(int slot)
{
    const int index = indexOfSlot(slot);
    if (m_rebind) {
        while (!m_pool.empty()) {
            QPointer<QWidget> widget = m_pool.back();
            m_pool.pop_back();
            if (widget) {
                m_rebind(widget, index);
                return widget;
            }
        }
    }
    if (!m_builder)
        return nullptr;
    QWidget *widget = m_builder(index);
    if (widget && widget->parentWidget() != viewport())
        widget->setParent(viewport()); // hidden until it is placed
    return widget;
}

void LazyScrollView::release(QWidget *widget)
{
    if (!widget)
        return;
    if (QWidget *focus = QApplication::focusWidget(); focus && (focus == widget || widget->isAncestorOf(focus)))
        setFocus(Qt::OtherFocusReason);
    widget->hide();
    if (m_rebind)
        m_pool.emplace_back(widget);
    else
        widget->deleteLater(); // it may be handling an event right now
}

void LazyScrollView::rebuildSlot(int slot, Item &item)
{
    if (m_rebind && item.widget) {
        m_rebind(item.widget, indexOfSlot(slot));
        return;
    }
    QPointer<QWidget> old = item.widget;
    item.widget = nullptr;
    release(old);
    QWidget *widget = obtain(slot);
    // The builder may have changed the items: look the slot up again.
    if (auto it = m_items.find(slot); it != m_items.end())
        it->second.widget = widget;
    else if (widget)
        release(widget);
}

} // namespace tk
