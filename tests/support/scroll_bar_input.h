#pragma once

// Pointer input on a scroll bar as a user gives it: the wheel over the bar and a drag of its
// handle.

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QtTest>

namespace scroll_bar_input {

// Where the handle of `bar` lies, in the bar, as its style draws it.
inline QRect handleRect(const QScrollBar *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}

// Presses the handle of `bar` in its middle, moves it by `by` in two steps and lets it go.
inline void dragHandle(QScrollBar *bar, QPoint by)
{
    const QPoint grip = handleRect(bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(bar, grip + by / 2, 10);
    QTest::mouseMove(bar, grip + by, 10);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + by, 10);
}

// One notch of the wheel (`angle` -120 scrolls down) over the middle of `target`; whether a widget
// took it.
inline bool wheelNotch(QWidget *target, int angle = -120)
{
    const QPointF position = QRectF(target->rect()).center();
    QWheelEvent event(position, target->mapToGlobal(position), {}, {0, angle}, Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    event.setAccepted(false);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace scroll_bar_input
