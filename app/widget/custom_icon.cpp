/*
 * Displays a named icon as a fixed-size square, fetching on every paint a pixmap from IconCache
 * for its name, size, colour and device pixel ratio. Setters repaint only when the value changes.
 */
#include "widget/custom_icon.h"

#include "widget/icon_cache.h"

#include <QPainter>

#include <cmath>

CustomIcon::CustomIcon(const QString &icon, std::optional<double> size, QColor color, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_size(size.value_or(25)), m_color(std::move(color))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The size is fixed from m_size when the widget is built.
    setFixedSize(sizeHint());
}

void CustomIcon::setColor(const QColor &color)
{
    if (color != m_color) {
        m_color = color;
        update();
    }
}

void CustomIcon::setIcon(const QString &icon)
{
    if (icon != m_icon) {
        m_icon = icon;
        update();
    }
}

bool CustomIcon::hasImage() const
{
    // Asks the cache for the pixmap; a null result means the name has no image.
    return !IconCache::pixmap(m_icon, m_size, m_color, devicePixelRatioF()).isNull();
}

QSize CustomIcon::sizeHint() const
{
    // Rounded up, so a size of 24.5 gives a 25 × 25 box.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void CustomIcon::paintEvent(QPaintEvent *)
{
    const QPixmap pixmap = IconCache::pixmap(m_icon, m_size, m_color, devicePixelRatioF());
    // An icon with no image paints nothing, leaving the area transparent.
    if (pixmap.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, 0), pixmap);
}
