#pragma once

#include <tk/clock.h>

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QPainter;

// The kit's progress mark, shown where an element's action is at work: an arc between a quarter
// and three quarters of a circle that turns once every 1.333 s. The element starts it with its
// work (it then repaints its box frame by frame on the toolkit's clock) and paints it in its own
// paintEvent; a stopped spinner schedules nothing.
class Spinner {
public:
    static constexpr double kStroke = 3;
    static constexpr double kPeriodMs = 1333; // one turn of the arc

    // `area` is the part of `owner` that the arc covers, asked at each frame.
    Spinner(QWidget *owner, std::function<QRect()> area);

    void setRunning(bool running);
    bool isRunning() const { return m_timer.isActive(); }
    // The arc fitted into `box`, in `color`.
    void paint(QPainter &painter, const QRectF &box, const QColor &color) const;

private:
    QPointer<QWidget> m_owner;
    std::function<QRect()> m_area;
    tk::Timer m_timer;
    QDateTime m_start;
};
