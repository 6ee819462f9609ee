#include "features/home/widgets/menu_tile.h"

#include "utils/color_constant.h"
#include "widget/custom_text.h"
#include "widget/icon_glyph.h"

#include <QFontMetricsF>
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
    : tk::Pressable(parent), m_glyph(glyph), m_glyphSize(glyphSize), m_glyphColor(ColorConstant::greyQuorvin()),
      // Set against the glyph on its left in every language: the side bar does not mirror.
      m_labelText(new CustomText({}, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, m_label,
                                 TextOverflow::Ellipsis, kLabelLines, this)),
      m_spinner(this, [this] { return glyphBox(height()); })
{
    m_labelText->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // Mouse clicks leave the focus where it is: the tint shows only the keyboard's way through.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &tk::Pressable::clicked, this, &MenuTile::activate);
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
    const int tint = hasFocus() ? kFocusAlpha : (isHovered() && !m_highlighted ? kHoverAlpha : 0);
    if (tint) {
        QColor colour = ColorConstant::goldQuorvin();
        colour.setAlpha(tint);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
        painter.fillPath(shape, colour);
    }
    if (isLoading())
        m_spinner.paint(painter, QRectF(glyphBox(height())).adjusted(3, 3, -3, -3), ColorConstant::goldQuorvin());
    else
        IconGlyph::paint(painter, glyphBox(height()), m_glyph, m_glyphSize, glyphColor());
}

void MenuTile::loadingChanged()
{
    m_spinner.setRunning(isLoading());
    setCursor(isLoading() ? Qt::BusyCursor : (m_highlighted ? Qt::ArrowCursor : Qt::PointingHandCursor));
    update();
}

void MenuTile::resizeEvent(QResizeEvent *event)
{
    const int left = glyphBox(height()).right() + 1 + kGlyphToLabel;
    m_labelText->setGeometry(left, 0, std::max(0, width() - left - kTrailing), height());
    QWidget::resizeEvent(event);
}
