/*
 * Shows an event's banners in a fixed square in one of four states: nothing, a shimmering loading
 * box, a bundled placeholder picture, or an auto-playing carousel of network images with dot
 * indicators. Each show method returns early when the requested state already holds; otherwise
 * clear() deletes the previous children before new ones are made. A Corners overlay, kept on top
 * by raiseCorners, paints the theme's background outside the rounded rectangle, so every state
 * appears with rounded corners. BannerDots cross-fades the old and new current dot when the
 * carousel's page changes.
 */
#include "features/event/widgets/event_banner.h"

#include "core/widgets/custom_network_image.h"
#include "core/widgets/custom_shimmer.h"
#include "utils/color_constant.h"
#include "widget/asset_image.h"
#include "widget/kit_context.h"

#include <tk/views/carousel.h>

#include <QPainter>
#include <QPainterPath>

namespace {
// Opacity of the black pill painted behind the dots.
constexpr double kStripAlpha = 0.35;

QPainterPath roundedArea(const QRectF &area)
{
    QPainterPath path;
    path.addRoundedRect(area, EventBanner::kRadius, EventBanner::kRadius);
    return path;
}

// A solid rounded square: the shape the loading placeholder shimmers in.
class RoundedBox : public QWidget {
public:
    RoundedBox(int side, QColor color) : m_color(std::move(color)) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedArea(QRectF(rect())), m_color);
    }

private:
    QColor m_color;
};

// Paints the page background outside the rounded corners, over whatever the area shows.
class Corners : public QWidget {
public:
    explicit Corners(QWidget *parent) : QWidget(parent)
    {
        // Clicks and swipes pass through to the carousel below, and a theme change repaints
        // because the corner colour is the theme's background.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        kit::onThemeChanged(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        // Subtracting the rounded path from the full rectangle leaves only the four corner pieces
        // to fill.
        painter.fillPath(outside.subtracted(roundedArea(QRectF(rect()))), kit::theme(this).scaffoldBackgroundColor);
    }
};
} // namespace

// ---- BannerDots

BannerDots::BannerDots(int count, QWidget *parent) : QWidget(parent), m_count(std::max(0, count))
{
    setObjectName(QStringLiteral("bannerDots"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // The size depends only on the count, so later calls to setCurrent never resize the widget.
    setFixedSize(sizeHint());
}

QSize BannerDots::sizeHint() const
{
    // Three dots take two paddings, three dot widths and two gaps; with zero dots the max keeps
    // the gap count from going negative, leaving only the padding.
    const double width = 2 * kPadding + m_count * kDotSize + std::max(0, m_count - 1) * kDotGap;
    return {int(std::ceil(width)), int(std::ceil(2 * kPadding + kDotSize))};
}

void BannerDots::setCurrent(int index)
{
    // A repeated or out-of-range index is ignored, so a running fade is not restarted.
    if (index == m_current || index < 0 || index >= m_count)
        return;
    // The previous dot fades from gold to white while the new one fades from white to gold; when
    // the fade ends, previous becomes -1 and that dot is plain white.
    m_previous = m_current;
    m_current = index;
    m_fade = 0;
    m_animation.start(
        kFade,
        [this](double t) {
            m_fade = t;
            update();
        },
        [this] { m_previous = -1; }, tk::curves::easeIn());
}

QRectF BannerDots::dotRect(int index) const
{
    return {kPadding + index * (kDotSize + kDotGap), kPadding, kDotSize, kDotSize};
}

QColor BannerDots::dotColor(int index) const
{
    const QColor gold = ColorConstant::goldQuorvin();
    const QColor white = ColorConstant::whiteA700();
    // Linear per-channel mix with full opacity: at t = 0.5 each channel lies halfway between the
    // two colours.
    const auto mix = [](const QColor &from, const QColor &to, double t) {
        return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                float(from.blueF() + (to.blueF() - from.blueF()) * t));
    };
    if (index == m_current)
        return mix(white, gold, m_fade);
    if (index == m_previous)
        return mix(gold, white, m_fade);
    return white;
}

void BannerDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor strip = Qt::black;
    strip.setAlphaF(float(kStripAlpha));
    const QRectF area(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(strip);
    // A radius of half the height gives the strip round ends.
    painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
    for (int i = 0; i < m_count; ++i) {
        painter.setBrush(dotColor(i));
        painter.drawEllipse(dotRect(i));
    }
}

// ---- EventBanner

EventBanner::EventBanner(int side, QWidget *parent) : QWidget(parent), m_side(side), m_corners(new Corners(this))
{
    setObjectName(QStringLiteral("eventBanner"));
    setFixedSize(side, side);
}

EventBanner::~EventBanner() = default;

void EventBanner::clear()
{
    // The pointers are nulled as the widgets go, so the m_dots check in the page-change handler
    // sees no dots.
    delete std::exchange(m_shimmer, nullptr);
    delete std::exchange(m_carousel, nullptr);
    delete std::exchange(m_dots, nullptr);
    m_urls.clear();
    m_currentBannerIndex = 0;
    update();
}

void EventBanner::showNothing()
{
    if (m_content == Content::Nothing)
        return;
    clear();
    m_content = Content::Nothing;
}

void EventBanner::showLoading()
{
    if (m_content == Content::Loading)
        return;
    clear();
    m_content = Content::Loading;
    m_shimmer = new CustomShimmer(new RoundedBox(m_side, ColorConstant::greyQuorvin()), this);
    m_shimmer->setObjectName(QStringLiteral("bannerShimmer"));
    m_shimmer->setGeometry(rect());
    m_shimmer->show();
    raiseCorners();
}

void EventBanner::showBanners(const QStringList &urls)
{
    // An empty list shows the placeholder picture; the same state with the same URLs changes
    // nothing, so a refresh bringing identical banners does not restart the carousel.
    const Content wanted = urls.isEmpty() ? Content::Placeholder : Content::Banners;
    if (wanted == m_content && urls == m_urls)
        return;
    clear();
    m_content = wanted;
    m_urls = urls;
    if (urls.isEmpty())
        return; // painted below
    m_carousel = new tk::Carousel(this);
    m_carousel->setObjectName(QStringLiteral("bannerCarousel"));
    m_carousel->setGeometry(rect());
    m_carousel->setPageBuilder([urls](int index) -> QWidget * {
        auto *image = new CustomCachedNetworkImage(urls.value(index));
        image->setObjectName(QStringLiteral("banner"));
        return image;
    });
    // Wrapping and dots need at least two banners; a single banner shows no indicator.
    m_carousel->setWrapAround(urls.size() >= 2);
    m_carousel->setPageCount(int(urls.size()));
    m_carousel->setAutoPlayInterval(tk::Carousel::kDefaultInterval);
    m_carousel->setSlideDuration(tk::Carousel::kDefaultSlideDuration);
    m_carousel->setAutoPlay(true);
    connect(m_carousel, &tk::PageView::currentPageChanged, this, [this](int index) {
        m_currentBannerIndex = index;
        if (m_dots)
            m_dots->setCurrent(index);
        emit currentBannerIndexChanged(index);
    });
    m_carousel->show();
    if (urls.size() >= 2) {
        m_dots = new BannerDots(int(urls.size()), this);
        // Centred horizontally at a fixed distance from the top.
        m_dots->move((m_side - m_dots->width()) / 2, kDotsTop);
        m_dots->show();
    }
    raiseCorners();
}

void EventBanner::raiseCorners()
{
    // Order from the bottom: content, then dots, then corners, which must cover everything.
    if (m_dots)
        m_dots->raise();
    m_corners->raise();
}

void EventBanner::resizeEvent(QResizeEvent *)
{
    m_corners->setGeometry(rect());
    // Dropping the cached picture makes the next paint rebuild it at the new size.
    m_placeholder = {};
}

void EventBanner::paintEvent(QPaintEvent *)
{
    if (m_content != Content::Placeholder)
        return;
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels so the picture stays sharp, e.g. 200×200 at ratio 2 gives 400×400.
    const QSize pixels = size() * dpr;
    if (m_placeholder.isNull() || m_placeholder.size() != pixels) {
        // Covering: the picture's shorter side fills the area, the rest is cut off evenly.
        const QImage picture = AssetImage::readPng(kPlaceholderImage);
        // With no asset nothing is painted, and because the cache stays empty the read is tried
        // again on the next paint.
        if (picture.isNull())
            return;
        // E.g. an 800×600 picture covering 400×400 scales to 533×400 and is cropped from x = 66.
        const QImage covered = picture.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        m_placeholder = QPixmap::fromImage(covered.copy((covered.width() - pixels.width()) / 2,
                                                        (covered.height() - pixels.height()) / 2, pixels.width(),
                                                        pixels.height()));
        m_placeholder.setDevicePixelRatio(dpr);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_placeholder);
}
