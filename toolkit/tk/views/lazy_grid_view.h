#pragma once

#include "tk/export.h"

#include "tk/views/lazy_scroll_view.h"

#include <QSizeF>

namespace tk {

// A vertical grid of cells in a fixed number of columns, of which only the cells of the rows in
// view (and a margin of cacheExtent() above and below) exist as widgets. The cells share the width
// inside the padding less the spacing between columns; their height follows from the aspect ratio
// (width / height, so 1 makes them square). Scrolls like the lazy list; its scroll bar lies over
// the trailing edge of the last column (verticalBarOverContent()), so the bar takes no width from
// the columns.
//
//   auto *grid = new tk::LazyGridView(this);
//   grid->setColumnCount(3);
//   grid->setSpacing(16, 16);
//   grid->setBuilder([](int index) -> QWidget * { return new EventCell(index); });
//   grid->setItemCount(total);
class TK_EXPORT LazyGridView : public LazyScrollView {
    Q_OBJECT
public:
    static constexpr int kDefaultCacheExtent = 120;

    explicit LazyGridView(QWidget *parent = nullptr);
    ~LazyGridView() override;

    int columnCount() const { return m_columns; }
    void setColumnCount(int columns);
    int rowSpacing() const { return m_rowSpacing; }
    int columnSpacing() const { return m_columnSpacing; }
    void setSpacing(int rowSpacing, int columnSpacing);
    double aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(double widthOverHeight);

    // The size of every cell for the current width.
    QSizeF cellSize() const { return cellSizeFor(viewport()->width()); }

protected:
    QSize contentSize(QSize viewport) const override;
    QRect slotRect(int slot, QSize viewport) const override;
    std::pair<int, int> slotsMeeting(const QRect &area, QSize viewport) const override;

private:
    QSizeF cellSizeFor(int width) const;
    int rowCount() const;

    int m_columns = 2;
    int m_rowSpacing = 0;
    int m_columnSpacing = 0;
    double m_aspectRatio = 1.0;
};

} // namespace tk
