#include "features/home/widgets/menu_tile.h"

#include "utils/color_constant.h"
#include "widget/custom_text.h"
#include "widget/icon_glyph.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int kLeading = 16;      // before the glyph's box
constexpr int kGlyphToLabel = 16; // between the box and the label
constexpr int kTrailing = 24;     // after the label
constexpr int kLabelLines = 2;
// The tints of a tile under the pointer and of the one with the keyboard focus.
constexpr int kHoverAlpha = 0x1f;
constexpr int kFocusAlpha = 0x3d;

} // namespace

MenuTile::MenuTile(char32_t glyph, double glyphSize, QWidget *parent)
    : QWidget(parent), m_glyph(glyph), m_glyphSize(glyphSize), m_glyphColor(ColorConstant::greyQuorvin()),
      // Set against the glyph on its left in every language: the side bar does not mirror.
      m_labelText(new CustomText({}, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, m_label,
                                 TextOverflow::Ellipsis, kLabelLines, this))
{
    m_labelText->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // Mouse clicks leave the focus where it is: the tint shows only the keyboard's way through.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void MenuTile::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_labelText->setText(text);
    setAccessibleName(text);
    update();
}

void MenuTile::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    setCursor(highlighted ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void MenuTile::setColors(const QColor &glyph, const tk::TextStyle &label)
{
    if (glyph == m_glyphColor && label.color == m_label.color && label.font() == m_label.font())
        return;
    m_glyphColor = glyph;
    m_label = label;
    m_labelText->setStyle(label);
    update();
}

QColor MenuTile::glyphColor() const { return m_highlighted ? ColorConstant::goldQuorvin() : m_glyphColor; }

QRect MenuTile::glyphBox(int height) { return {kLeading, (height - kGlyphBox) / 2, kGlyphBox, kGlyphBox}; }

QSize MenuTile::sizeHint() const
{
    const QFontMetricsF metrics(m_label.font());
    return {kLeading + kGlyphBox + kGlyphToLabel + int(std::ceil(metrics.horizontalAdvance(m_text))) + kTrailing, kHeight};
}

void MenuTile::activate()
{
    // The entry of the page in view does nothing.
    if (!m_highlighted)
        emit activated();
}

void MenuTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int tint = hasFocus() ? kFocusAlpha : (m_hovered && !m_highlighted ? kHoverAlpha : 0);
    if (tint) {
        QColor colour = ColorConstant::goldQuorvin();
        colour.setAlpha(tint);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
        painter.fillPath(shape, colour);
    }
    IconGlyph::paint(painter, glyphBox(height()), m_glyph, m_glyphSize, glyphColor());
}

void MenuTile::resizeEvent(QResizeEvent *event)
{
    const int left = glyphBox(height()).right() + 1 + kGlyphToLabel;
    m_labelText->setGeometry(left, 0, std::max(0, width() - left - kTrailing), height());
    QWidget::resizeEvent(event);
}

void MenuTile::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void MenuTile::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tap)
        activate();
}

void MenuTile::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            activate();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void MenuTile::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void MenuTile::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void MenuTile::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void MenuTile::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}
