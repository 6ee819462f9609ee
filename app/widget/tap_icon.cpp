/*
 * A tappable icon drawn either from a font glyph or from a cached vector image, with a margin
 * around it for a keyboard focus ring. The two public constructors delegate to a private one, and
 * a glyph of 0 selects the image. A Pressable click runs `tap`. `leaveTabOrder` removes keyboard
 * focus and the ring's margin, which shrinks the widget.
 */
#include "widget/tap_icon.h"

#include "utils/color_constant.h"
#include "widget/icon_cache.h"
#include "widget/icon_glyph.h"

#include <QPainter>

#include <cmath>

namespace {
// Room around the icon for the keyboard focus ring.
constexpr int kRingInset = 4;
constexpr double kRingWidth = 1.5;
} // namespace

TapIcon::TapIcon(char32_t glyph, double size, const QColor &color, std::function<void()> onTap,
                 QWidget *parent)
    : TapIcon(glyph, {}, size, color, std::move(onTap), parent)
{
}

TapIcon::TapIcon(const QString &icon, double size, const QColor &color, std::function<void()> onTap,
                 QWidget *parent)
    : TapIcon(0, icon, size, color, std::move(onTap), parent)
{
}

TapIcon::TapIcon(char32_t glyph, const QString &icon, double size, const QColor &color,
                 std::function<void()> onTap, QWidget *parent)
    : tk::Pressable(parent), m_glyph(glyph), m_icon(icon), m_size(size), m_color(color), m_onTap(std::move(onTap)),
      m_inset(kRingInset)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    connect(this, &tk::Pressable::clicked, this, &TapIcon::tap);
}

void TapIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TapIcon::leaveTabOrder()
{
    setFocusPolicy(Qt::NoFocus);
    m_inset = 0;
    setFixedSize(sizeHint());
    update();
}

QSize TapIcon::sizeHint() const
{
    // With the default inset of 4, a 24-wide icon gives a 32 × 32 widget; after leaveTabOrder it
    // gives 24 × 24.
    const int side = int(std::ceil(m_size)) + 2 * m_inset;
    return {side, side};
}

void TapIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box = QRectF(rect()).adjusted(m_inset, m_inset, -m_inset, -m_inset);
    if (m_glyph != 0) {
        IconGlyph::paint(painter, box, m_glyph, m_size, m_color);
    } else {
        // The pixmap carries the widget's pixel ratio, so it covers `m_size` logical pixels from
        // the box's top left.
        const QPixmap pixmap = IconCache::pixmap(m_icon, m_size, m_color, devicePixelRatioF());
        if (!pixmap.isNull())
            painter.drawPixmap(box.topLeft(), pixmap);
    }
    if (hasKeyboardFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ring = ColorConstant::goldQuorvin();
        painter.setPen(QPen(ring, kRingWidth));
        painter.setBrush(Qt::NoBrush);
        const double half = kRingWidth / 2;
        // Inset by half the pen width so the whole 1.5-wide line stays inside the widget, over the
        // margin.
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 6, 6);
    }
}

void TapIcon::tap()
{
    if (!m_onTap)
        return;
    // The action may delete this control (closing a dialog or the screen): run a copy.
    auto action = m_onTap;
    action();
}
