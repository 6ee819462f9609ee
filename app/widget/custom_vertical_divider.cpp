/*
 * Draws a vertical line in the gold of ColorConstant, one pixel wide, over whatever height its
 * layout gives it.
 */
#include "widget/custom_vertical_divider.h"

#include "utils/color_constant.h"
#include "widget/kit_context.h"

#include <QPainter>

CustomVerticalDivider::CustomVerticalDivider(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void CustomVerticalDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(ColorConstant::goldQuorvin(), kit::theme(this).dividerThickness));
    // With x at 0.5 the stroke's centre is mid-pixel, so a stroke one pixel thick covers the
    // single column instead of half of two.
    painter.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
}
