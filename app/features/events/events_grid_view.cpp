/*
 * Sets the lazy grid's columns, spacing and square cells, and keeps its background on the theme's
 * scaffold colour through theme changes.
 */
#include "features/events/events_grid_view.h"

#include "features/report/widgets/scrolling_form.h"
#include "widget/kit_context.h"

EventsGridView::EventsGridView(QWidget *parent) : tk::LazyGridView(parent)
{
    useThinScrollBar(this);
    setColumnCount(kColumns);
    setSpacing(kSpacing, kSpacing);
    setAspectRatio(1);
    setBackgroundColor(kit::theme(this).scaffoldBackgroundColor);
    kit::onThemeChanged(this, [this] { setBackgroundColor(kit::theme(this).scaffoldBackgroundColor); });
}
