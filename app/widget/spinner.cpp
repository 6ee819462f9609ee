/*
 * `setRunning` starts a periodic timer that repaints the owner's area each frame. `paint` derives
 * the arc's angle and length from the time since the start.
 */
#include "widget/spinner.h"

#include <tk/shell/animation.h>

#include <QPainter>

#include <cmath>

Spinner::Spinner(QWidget *owner, std::function<QRect()> area) : m_owner(owner), m_area(std::move(area)) {}

void Spinner::setRunning(bool running)
{
    // Asking to run while already running keeps the first start time, so the arc does not jump.
    if (running && !m_timer.isActive()) {
        m_start = tk::Clock::current().now();
        m_timer.startPeriodic(tk::Animation::kFrameInterval, [this] {
            if (m_owner)
                m_owner->update(m_area());
        });
    } else if (!running) {
        m_timer.stop();
    }
}

void Spinner::paint(QPainter &painter, const QRectF &box, const QColor &color) const
{
    const qint64 elapsed = m_start.isValid() ? m_start.msecsTo(tk::Clock::current().now()) : 0;
    const double phase = std::fmod(double(elapsed), kPeriodMs) / kPeriodMs;
    const double side = std::min(box.width(), box.height()) - kStroke;
    const QRectF arc(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, kStroke, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    // A quarter-to-three-quarter arc that turns once per period.
    const double span = 90 + 180 * std::abs(std::sin(phase * M_PI));
    // Qt angles are in sixteenths of a degree, and negative ones turn clockwise. At 333 ms the
    // phase is about 0.25, so the arc starts at -90° and spans about 217°.
    painter.drawArc(arc, int(-phase * 360 * 16), int(span * 16));
    painter.restore();
}
