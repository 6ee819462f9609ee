/*
 * A focusable icon button that runs a callback on a left click or on Return, Enter or Space. It
 * draws a glyph when its glyph code is non-zero and otherwise a cached pixmap for a named icon;
 * both public constructors delegate to the one that takes both. A rounded ring is drawn around the
 * icon only while the focus came from Tab or Backtab.
 */
#include "features/event/widgets/event_tap_icon.h"

#include "utils/color_constant.h"
#include "widget/icon_cache.h"
#include "widget/icon_glyph.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace {
// Room around the icon for the keyboard focus ring.
constexpr int kRingInset = 4;
constexpr double kRingWidth = 1.5;
} // namespace

EventTapIcon::EventTapIcon(char32_t glyph, double size, const QColor &color, std::function<void()> onTap,
                           QWidget *parent)
    : EventTapIcon(glyph, {}, size, color, std::move(onTap), parent)
{
}

EventTapIcon::EventTapIcon(const QString &icon, double size, const QColor &color, std::function<void()> onTap,
                           QWidget *parent)
    : EventTapIcon(0, icon, size, color, std::move(onTap), parent)
{
}

EventTapIcon::EventTapIcon(char32_t glyph, const QString &icon, double size, const QColor &color,
                           std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_glyph(glyph), m_icon(icon), m_size(size), m_color(color), m_onTap(std::move(onTap))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void EventTapIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize EventTapIcon::sizeHint() const
{
    // The icon size rounded up, plus room for the ring on both sides: a size of 20.5 gives 21 + 8
    // = 29 pixels square.
    const int side = int(std::ceil(m_size)) + 2 * kRingInset;
    return {side, side};
}

void EventTapIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The icon is drawn inside the ring's inset, while the ring itself uses the full rect.
    const QRectF box = QRectF(rect()).adjusted(kRingInset, kRingInset, -kRingInset, -kRingInset);
    if (m_glyph != 0) {
        IconGlyph::paint(painter, box, m_glyph, m_size, m_color);
    } else {
        const QPixmap pixmap = IconCache::pixmap(m_icon, m_size, m_color, devicePixelRatioF());
        // If the cache returns a null pixmap, nothing is drawn for the icon.
        if (!pixmap.isNull())
            painter.drawPixmap(box.topLeft(), pixmap);
    }
    if (m_keyboardFocus) {
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ring = ColorConstant::goldQuorvin();
        painter.setPen(QPen(ring, kRingWidth));
        painter.setBrush(Qt::NoBrush);
        const double half = kRingWidth / 2;
        // Inset by half the pen width so the whole stroke falls inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 6, 6);
    }
}

void EventTapIcon::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void EventTapIcon::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = rect().contains(event->position().toPoint());
    // std::exchange clears the pressed flag on every release. A tap needs a left press and a left
    // release that ends inside the rect, so moving off before release cancels it.
    if (std::exchange(m_pressed, false) && event->button() == Qt::LeftButton && inside)
        tap();
    event->accept();
}

void EventTapIcon::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        tap();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void EventTapIcon::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Mouse clicks and other focus reasons give focus without the ring.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void EventTapIcon::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    update();
    QWidget::focusOutEvent(event);
}

void EventTapIcon::tap()
{
    if (!m_onTap)
        return;
    // The action may delete this control (closing a dialog or the screen): run a copy.
    auto action = m_onTap;
    action();
}
