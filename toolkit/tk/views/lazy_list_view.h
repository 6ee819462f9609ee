#pragma once

#include "tk/views/lazy_scroll_view.h"


namespace tk {

// A vertical list of rows of one fixed height, of which only the rows in view (and a margin of
// cacheExtent() above and below) exist as widgets. Rows span the width inside the padding; a
// placeholder row is simply what the builder gives while its data is not there yet. Scrolls by
// wheel and trackpad, the scroll bar (shown when needed), the keyboard (arrows, Page Up/Down,
// Home/End) and dragging.
//
//   auto *list = new tk::LazyListView(this);
//   list->setRowHeight(72);
//   list->setBuilder([this](int index) -> QWidget * { return new MemberRow(m_scope, index); });
//   list->setItemCount(total);
class LazyListView : public LazyScrollView {
    Q_OBJECT
public:
    static constexpr int kDefaultRowHeight = 48;
    static constexpr int kDefaultCacheExtent = 120;

    explicit LazyListView(QWidget *parent = nullptr);
    ~LazyListView() override;

    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);

protected:
    QSize contentSize(QSize viewport) const override;
    QRect slotRect(int slot, QSize viewport) const override;
    std::pair<int, int> slotsMeeting(const QRect &area, QSize viewport) const override;

private:
    int m_rowHeight = kDefaultRowHeight;
};

} // namespace tk
