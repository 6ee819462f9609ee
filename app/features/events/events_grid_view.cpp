#include "features/events/events_grid_view.h"

#include "widget/kit_context.h"

EventsGridView::EventsGridView(QWidget *parent) : tk::LazyGridView(parent)
{
    setColumnCount(kColumns);
    setSpacing(kSpacing, kSpacing);
    setAspectRatio(1);
    setBackgroundColor(kit::theme(this).scaffoldBackgroundColor);
    kit::onThemeChanged(this, [this] { setBackgroundColor(kit::theme(this).scaffoldBackgroundColor); });
}
