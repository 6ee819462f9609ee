/*
 * Paints the placeholder event card: a white rounded card, a darkening gradient over its lower
 * half, a dot in the primary colour at the lower right, and three white text bars. Positions come
 * from m_size, not from the widget's box, and everything drawn is clipped to that box.
 * EventCardElementShimmer puts a fixed, oversized card in a cell with insets. LoadingWidget fills
 * its grid with kCells shimmering cards, each sized by cardSize from the window's width.
 */
#include "features/events/events_loading.h"

#include "core/widgets/custom_shimmer.h"
#include "utils/color_constant.h"
#include "utils/size_utils.h"
#include "widget/kit_context.h"

#include <tk/views/layout.h>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kRadius = 22;
constexpr double kShadeOpacity = 0.7;
constexpr double kDot = 15;
constexpr double kDotInset = 15;
constexpr double kLinesGap = 16;
constexpr double kLineHeight = 12;
constexpr double kLineSpacing = 8;
constexpr std::array<double, 3> kLineWidths{0.9, 0.8, 0}; // shares of the size; 0: the fixed width
constexpr double kLastLineWidth = 1024;
// A cell's placeholder: laid out for a card far larger than the cell, which limits it.
constexpr double kCellCardSize = 1232;
constexpr int kCellInset = 20;
constexpr int kCellBottom = 16;
// The page's content width is the window's less the home side bar (250) and 32.
constexpr double kSideBarAndMargin = 250 + 32;
constexpr double kCardsAcross = 3.2;

} // namespace

EventCardFullPhotoShimmer::EventCardFullPhotoShimmer(double size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize EventCardFullPhotoShimmer::sizeHint() const
{
    // Rounds up, so a size of 511.875 asks for 512 × 512.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void EventCardFullPhotoShimmer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath card;
    card.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(card, ColorConstant::whiteA700());
    // Everything else stays inside the card: the shade, with the card's lower corners, only where
    // it falls within the box, and the lines cut at the box's edge.
    painter.setClipRect(box);
    // The shade starts halfway down m_size, not halfway down the box. A box no taller than half
    // the size gets no shade.
    const double shadeTop = m_size / 2;
    if (shadeTop < box.height()) {
        QLinearGradient shade(QPointF(0, shadeTop), QPointF(0, m_size));
        QColor black(Qt::black);
        black.setAlphaF(0);
        shade.setColorAt(0, black);
        black.setAlphaF(kShadeOpacity);
        shade.setColorAt(1, black);
        // The corner radius is capped at the height of the strip left below shadeTop.
        const double radius = std::min(kRadius, box.height() - shadeTop);
        QPainterPath lower;
        lower.moveTo(0, shadeTop);
        lower.lineTo(box.width(), shadeTop);
        lower.lineTo(box.width(), box.height() - radius);
        // The path runs from the strip's top-left to its right edge, round the lower-right corner,
        // along the bottom, round the lower-left corner and back up. This repeats the card's
        // rounded lower corners, so the shade does not cover the card's cut-off corners.
        lower.arcTo(QRectF(box.width() - 2 * radius, box.height() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
        lower.lineTo(radius, box.height());
        lower.arcTo(QRectF(0, box.height() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
        lower.closeSubpath();
        painter.fillPath(lower, shade);
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::theme(this).primaryColor);
    painter.drawEllipse(QRectF(box.right() - kDotInset - kDot, box.bottom() - kDotInset - kDot, kDot, kDot));

    // Three text lines, centred in their band.
    const double bandTop = m_size / 1.6;
    const double bandHeight = m_size / 2.4;
    const double linesHeight = 3 * kLineHeight + 2 * kLineSpacing;
    // With m_size 511.875, the band starts at 319.92 and is 213.28 high, so the three lines, 52
    // high in all, begin at 319.92 + (213.28 − 52) / 2 ≈ 400.56.
    double top = bandTop + (bandHeight - linesHeight) / 2;
    painter.setBrush(ColorConstant::whiteA700());
    for (double share : kLineWidths) {
        // A zero share stands for the fixed width of 1024, wider than the card, so the clip ends
        // that line at the box's right edge.
        painter.drawRect(QRectF(kLinesGap, top, share > 0 ? share * m_size : kLastLineWidth, kLineHeight));
        top += kLineHeight + kLineSpacing;
    }
}

EventCardElementShimmer::EventCardElementShimmer(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The card is laid out for a size of 1232, far larger than the cell, so the cell's box clips
    // its shade, dot and lines. It fills the row between insets of 20 and leaves 16 below.
    setLayout(tk::column({
        tk::row({tk::gap(kCellInset), tk::expanded(new EventCardFullPhotoShimmer(kCellCardSize)), tk::gap(kCellInset)}),
        tk::gap(kCellBottom),
    }));
}

double LoadingWidget::cardSize()
{
    // With ::size() 1920 wide: (1920 − 282) / 3.2 = 511.875.
    return (::size().width() - kSideBarAndMargin) / kCardsAcross;
}

LoadingWidget::LoadingWidget(QWidget *parent) : EventsGridView(parent)
{
    setObjectName(QStringLiteral("events-loading"));
    // Each cell the grid builds gets a new shimmer around a card sized by cardSize at the moment
    // of building.
    setBuilder([](int) -> QWidget * { return new CustomShimmer(new EventCardFullPhotoShimmer(cardSize())); });
    setItemCount(kCells);
}
