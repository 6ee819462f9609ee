#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The outline that the kit's input fields share: rounded corners of radius 12, a line 1 wide, on
// the theme's input fill colour.
namespace kit {
// The opaque outline colour of the input fields, #9FA0A0.
QColor fieldOutlineColor();
void paintFieldBox(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &line);
} // namespace kit
