#pragma once

#include <tk/views/lazy_grid_view.h>

// The grid of the events page, loading or loaded: 3 square columns, 16 apart across and down,
// cells built as they scroll into view, over the page colour of the theme, with the forms' thin
// scroll bar.
class EventsGridView : public tk::LazyGridView {
    Q_OBJECT
public:
    static constexpr int kColumns = 3;
    static constexpr int kSpacing = 16;

    explicit EventsGridView(QWidget *parent = nullptr);
};
