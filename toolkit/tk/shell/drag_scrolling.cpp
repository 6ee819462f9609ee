#include "tk/shell/drag_scrolling.h"

#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextEdit>

namespace tk {

namespace {
// QScroller answers Qt::CustomGesture, the base of registered gestures, for none; asking creates
// a scroller, so look first.
bool hasDragGesture(QWidget *viewport)
{
    if (!QScroller::hasScroller(viewport))
        return false;
    const Qt::GestureType type = QScroller::grabbedGesture(viewport);
    return type != Qt::GestureType(0) && type != Qt::CustomGesture;
}

bool isEditableText(const QAbstractScrollArea *area)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(area))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(area))
        return !edit->isReadOnly();
    return false;
}
} // namespace

bool enableDragScrolling(QAbstractScrollArea *area, int devices)
{
    if (!area || (devices & kAllDragDevices) == 0 || isEditableText(area))
        return false;
    QWidget *viewport = area->viewport();
    if (hasDragGesture(viewport))
        return true;
    // Touch alone can use the touch gesture; any other kind reaches the view as mouse events
    // (touch and stylus input that a view does not take are synthesised into mouse events).
    const bool touchOnly = devices == int(DragDevice::Touch);
    QScroller::grabGesture(viewport, touchOnly ? QScroller::TouchGesture : QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(viewport);
    QScrollerProperties properties = scroller->scrollerProperties();
    const auto off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
    // A click on an item inside the view reaches it at once, not after a wait for a drag.
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    scroller->setScrollerProperties(properties);
    return true;
}

bool isDragScrollingEnabled(const QAbstractScrollArea *area)
{
    return area && hasDragGesture(area->viewport());
}

} // namespace tk
