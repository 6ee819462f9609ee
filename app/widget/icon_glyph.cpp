/*
 * Draws one solid icon-font glyph centred in a box. The widget is a square of the glyph size
 * rounded up, and it paints through the static `paint` that other widgets also call.
 */
#include "widget/icon_glyph.h"

#include "theme/app_fonts.h"

#include <QPainter>

#include <cmath>

IconGlyph::IconGlyph(char32_t codePoint, double size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_codePoint(codePoint), m_size(size), m_color(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

QSize IconGlyph::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void IconGlyph::paint(QPainter &painter, const QRectF &box, char32_t codePoint, double size, const QColor &color)
{
    // Saved and restored so the caller's font and pen are left unchanged.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(AppFonts::solidIconFont(size));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, AppFonts::glyph(codePoint));
    painter.restore();
}

void IconGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_codePoint, m_size, m_color);
}
