/*
 * Stacks rows of one fixed height below the top padding, each spanning the width inside the
 * padding. The three overrides give the lazy scroll base its content height, each slot's rectangle
 * and the slots an area touches.
 */
#include "tk/views/lazy_list_view.h"

#include <algorithm>

namespace tk {

LazyListView::LazyListView(QWidget *parent) : LazyScrollView(parent)
{
    setCacheExtent(kDefaultCacheExtent);
    setVerticalBarPolicy(Qt::ScrollBarAsNeeded);
}

LazyListView::~LazyListView() = default;

void LazyListView::setRowHeight(int height)
{
    // Heights below 1 become 1, so the divisions in slotsMeeting never divide by zero.
    height = std::max(1, height);
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    relayout();
}

QSize LazyListView::contentSize(QSize viewport) const
{
    return {viewport.width(), padding().top() + itemCount() * m_rowHeight + padding().bottom()};
}

QRect LazyListView::slotRect(int slot, QSize viewport) const
{
    return {padding().left(), padding().top() + slot * m_rowHeight,
            std::max(0, viewport.width() - padding().left() - padding().right()), m_rowHeight};
}

std::pair<int, int> LazyListView::slotsMeeting(const QRect &area, QSize) const
{
    const int top = area.top() - padding().top();
    const int bottom = area.bottom() - padding().top();
    if (bottom < 0)
        return {0, 0};
    // Example: rows of 48 with no padding and an area from 100 to 299 give rows [2, 7).
    return {std::max(0, top) / m_rowHeight, bottom / m_rowHeight + 1};
}

} // namespace tk
