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
    height = std::max(1, height);
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    relayout();
}

void LazyListView::setPadding(QMargins padding)
{
    if (padding == m_padding)
        return;
    m_padding = padding;
    relayout();
}

QSize LazyListView::contentSize(QSize viewport) const
{
    return {viewport.width(), m_padding.top() + itemCount() * m_rowHeight + m_padding.bottom()};
}

QRect LazyListView::slotRect(int slot, QSize viewport) const
{
    return {m_padding.left(), m_padding.top() + slot * m_rowHeight,
            std::max(0, viewport.width() - m_padding.left() - m_padding.right()), m_rowHeight};
}

std::pair<int, int> LazyListView::slotsMeeting(const QRect &area, QSize) const
{
    const int top = area.top() - m_padding.top();
    const int bottom = area.bottom() - m_padding.top();
    if (bottom < 0)
        return {0, 0};
    return {std::max(0, top) / m_rowHeight, bottom / m_rowHeight + 1};
}

} // namespace tk
