/*
 * Paints the shared field outline: a rounded path is filled, then stroked 1 wide, all within a
 * saved painter state.
 */
#include "widget/field_border.h"

#include <QPainter>
#include <QPainterPath>

namespace kit {
QColor fieldOutlineColor()
{
    return QColor(0x9f, 0xa0, 0xa0);
}

void paintFieldBox(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &line)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-wide line falls on whole pixels and stays inside `rect`.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    painter.fillPath(path, fill);
    painter.setPen(QPen(line, 1));
    painter.drawPath(path);
    painter.restore();
}
} // namespace kit
