#include "widget/custom_checkbox.h"

#include "utils/color_constant.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

CustomCheckbox::CustomCheckbox(bool value, std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent), m_value(value), m_onChanged(std::move(onChanged))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void CustomCheckbox::setValue(bool value)
{
    if (value != m_value) {
        m_value = value;
        update();
    }
}

void CustomCheckbox::_buildCheckboxWidget(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = (kTapArea - kBox) / 2.0;
    const QRectF box(inset, inset, kBox, kBox);
    if (m_value) {
        QPainterPath path;
        path.addRoundedRect(box, 2, 2);
        painter.fillPath(path, ColorConstant::goldQuorvin());
        QPen mark(ColorConstant::whiteA700(), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        painter.setPen(mark);
        const QPointF points[] = {box.topLeft() + QPointF(4, 9.2), box.topLeft() + QPointF(7.4, 12.6),
                                  box.topLeft() + QPointF(14, 6)};
        painter.drawPolyline(points, 3);
    } else {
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
        auto changed = m_onChanged;
        changed(!m_value);
    }
}

void CustomCheckbox::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void CustomCheckbox::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tapped)
        tap();
}

void CustomCheckbox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space)
        tap();
    else
        QWidget::keyPressEvent(event);
}
