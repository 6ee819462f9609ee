/*
 * A 24 × 24 pressable that draws an 18 × 18 box in its middle: filled gold with a white check when
 * on, and a grey outline when off. A click hands onChanged the negation of the shown value; only
 * setValue changes what is drawn.
 */
#include "widget/custom_checkbox.h"

#include "utils/color_constant.h"

#include <QPainter>
#include <QPainterPath>

CustomCheckbox::CustomCheckbox(bool value, std::function<void(bool)> onChanged, QWidget *parent)
    : tk::Pressable(parent), m_value(value), m_onChanged(std::move(onChanged))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &tk::Pressable::clicked, this, &CustomCheckbox::tap);
}

void CustomCheckbox::setValue(bool value)
{
    // Setting the same value does not repaint.
    if (value != m_value) {
        m_value = value;
        update();
    }
}

void CustomCheckbox::_buildCheckboxWidget(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // (24 − 18) ÷ 2 = 3 px on each side.
    const double inset = (kTapArea - kBox) / 2.0;
    const QRectF box(inset, inset, kBox, kBox);
    if (m_value) {
        QPainterPath path;
        path.addRoundedRect(box, 2, 2);
        painter.fillPath(path, ColorConstant::goldQuorvin());
        QPen mark(ColorConstant::whiteA700(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        painter.setPen(mark);
        // The check's three points are offsets from the box's top-left corner.
        const QPointF points[] = {box.topLeft() + QPointF(4, 9.2), box.topLeft() + QPointF(7.4, 12.6),
                                  box.topLeft() + QPointF(14, 6)};
        painter.drawPolyline(points, 3);
    } else {
        // Half the 1.5 px pen, so the stroke stays inside the 18 px box.
        const double half = 1.5 / 2;
        painter.setPen(QPen(ColorConstant::lightGreyQuorvin(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), 2, 2);
    }
}

void CustomCheckbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    _buildCheckboxWidget(painter);
}

void CustomCheckbox::tap()
{
    if (m_onChanged) {
        // A copy, so the call stays valid if the callback replaces m_onChanged or deletes this
        // checkbox.
        auto changed = m_onChanged;
        changed(!m_value);
    }
}
