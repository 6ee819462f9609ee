/*
 * Lays items out row by row in a fixed number of equal-width columns for the lazy scroll base. A
 * cell's width is the viewport width inside the padding, less the column gaps, shared evenly; its
 * height is that width divided by the aspect ratio. The base uses contentSize for the scroll
 * range, slotsMeeting to pick the slots to build, and slotRect to place each one. Each setter
 * clamps or rejects its input, then calls relayout().
 */
#include "tk/views/lazy_grid_view.h"

#include <algorithm>
#include <cmath>

namespace tk {

LazyGridView::LazyGridView(QWidget *parent) : LazyScrollView(parent)
{
    setCacheExtent(kDefaultCacheExtent);
    setVerticalBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalBarOverContent(true);
}

LazyGridView::~LazyGridView() = default;

void LazyGridView::setColumnCount(int columns)
{
    // A count below one becomes one, so the divisions by m_columns never divide by zero.
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    relayout();
}

void LazyGridView::setSpacing(int rowSpacing, int columnSpacing)
{
    m_rowSpacing = std::max(0, rowSpacing);
    m_columnSpacing = std::max(0, columnSpacing);
    relayout();
}

void LazyGridView::setAspectRatio(double widthOverHeight)
{
    // The negated test also rejects NaN, which fails every comparison.
    if (!(widthOverHeight > 0) || widthOverHeight == m_aspectRatio)
        return;
    m_aspectRatio = widthOverHeight;
    relayout();
}

QSizeF LazyGridView::cellSizeFor(int width) const
{
    // Example: width 400, no padding, 3 columns, spacing 16 gives inner 368 and cells about 122.67
    // wide (122.67 tall at ratio 1).
    const double inner = width - padding().left() - padding().right() - (m_columns - 1) * m_columnSpacing;
    const double cellWidth = std::max(0.0, inner / m_columns);
    return {cellWidth, cellWidth / m_aspectRatio};
}

int LazyGridView::rowCount() const
{
    // Ceiling division: 7 items in 3 columns give 3 rows, and 0 items give 0.
    return (itemCount() + m_columns - 1) / m_columns;
}

QSize LazyGridView::contentSize(QSize viewport) const
{
    const int rows = rowCount();
    const double cells = rows * cellSizeFor(viewport.width()).height() + std::max(0, rows - 1) * m_rowSpacing;
    return {viewport.width(), padding().top() + int(std::ceil(cells)) + padding().bottom()};
}

// Edges are rounded from the exact positions, so that the spacing stays even and the cells fill
// the row.
QRect LazyGridView::slotRect(int slot, QSize viewport) const
{
    const QSizeF cell = cellSizeFor(viewport.width());
    const int row = slot / m_columns;
    const int column = slot % m_columns;
    const double x = padding().left() + column * (cell.width() + m_columnSpacing);
    const double y = padding().top() + row * (cell.height() + m_rowSpacing);
    const int left = int(std::lround(x));
    const int top = int(std::lround(y));
    // Example: column 1 spans 138.67 to 261.33, so it becomes 139 to 261, and column 0 becomes 0
    // to 123.
    return {left, top, int(std::lround(x + cell.width())) - left, int(std::lround(y + cell.height())) - top};
}

std::pair<int, int> LazyGridView::slotsMeeting(const QRect &area, QSize viewport) const
{
    const double cellHeight = cellSizeFor(viewport.width()).height();
    // A zero cell height, as in an empty viewport, builds no slots.
    if (!(cellHeight > 0))
        return {0, 0};
    const double stride = cellHeight + m_rowSpacing;
    const double top = area.top() - padding().top();
    const double bottom = area.bottom() - padding().top();
    if (bottom < 0)
        return {0, 0};
    const int firstRow = std::max(0, int(std::floor(top / stride)));
    const int lastRow = int(std::floor(bottom / stride));
    // Whole rows are returned; the base clamps the end to the item count.
    return {firstRow * m_columns, (lastRow + 1) * m_columns};
}

} // namespace tk
