/*
 * Paints a one-pixel-high horizontal line that stretches to any width, in a fixed translucent
 * grey, with the pen width taken from the theme.
 */
#include "widget/custom_divider.h"

#include "widget/kit_context.h"

#include <QPainter>

CustomDivider::CustomDivider(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor CustomDivider::lineColor()
{
    return QColor(0x77, 0x77, 0x77, 0x80);
}

void CustomDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Thickness 0 is the thinnest line the display shows: a cosmetic pen.
    painter.setPen(QPen(lineColor(), kit::theme(this).dividerThickness));
    // At y 0.5 the line sits in the middle of the single pixel row, so it fills that row instead
    // of straddling two.
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}
