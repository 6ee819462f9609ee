/*
 * Paints the square event card as one cached image, the face, and composes it in layers. An
 * optional downloaded banner (or a shared pattern) comes first, then a shared layer of gradient,
 * icon disc and status bar, then the category or custom icon, three lines of white text and a row
 * of counters; a mask rounds the corners. The constructor and setEvent go through _newCard, which
 * recomputes text, counters and colour, swaps the hidden image loaders and the Bluetooth badge,
 * and drops the face. A loader's state change or a switch of theme mode also drops it. paintEvent
 * rebuilds the face through _composeFace only when it is missing or was drawn at another pixel
 * ratio.
 */
#include "widget/event_card_full_photo.h"

#include "core/providers/custom_datetime_provider.h"
#include "core/utils/custom_number.h"
#include "core/widgets/animated_bluetooth_icon.h"
#include "core/widgets/custom_network_image.h"
#include "default_values/event_category_list.h"
#include "features/events/event_side_bar_color.h"
#include "theme/app_theme.h"
#include "utils/color_constant.h"
#include "widget/asset_image.h"
#include "widget/custom_text.h"
#include "widget/icon_cache.h"
#include "widget/icon_glyph.h"
#include "widget/kit_context.h"

#include <tk/state.h>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

constexpr double kSide = EventCardFullPhoto::kSide;
// The gradient that darkens the lower part, under the text.
constexpr double kGradientTop = 156;
constexpr double kGradientHeight = 124;
constexpr double kGradientOpacity = 0.8;
constexpr double kIconInset = 15;
// The status bar at the lower left; its top right corner is as round as the bar is wide.
constexpr double kSideBarWidth = 7;
constexpr double kSideBarHeight = 110;
constexpr double kSideBarRadius = 10;
// The text block and its lines.
constexpr double kTextTop = kSide / 1.7;
constexpr double kTextHeight = kSide / 2.4;
constexpr double kTextLeft = 20;
constexpr double kNameWidth = 252;
constexpr double kAddressWidth = 224;
constexpr double kDatesWidth = kSide - kTextLeft;
constexpr double kNameSize = 16;
constexpr double kBodySize = 15;
constexpr double kLineGap = 3;
constexpr double kCounterIconGap = 6;
constexpr double kCounterGap = 16;
constexpr double kFailedImageGlyph = 25;
constexpr double kFocusRing = 2;
constexpr double kFocusGap = 3;

// Counts above this show as kCounterCap instead of being formatted.
constexpr qint64 kLargestCounter = 9999;
const QString kCounterCap = QStringLiteral("9 999+");
const QString kDatesSeparator = QStringLiteral(" | ");
const QString kPattern = QStringLiteral(":/assets/images/pattern-eventi_v02-fixed.png");

struct CounterIcon {
    const char *name;
    double size;
};
// Members, likes, checks.
constexpr std::array<CounterIcon, 3> kCounterIcons{{{"users-regular", 14}, {"thumbs-up-regular", 16}, {"check-solid", 18}}};

// Read once, on first use, and kept from then on; if it fails to load, cards without a banner show
// no pattern.
const QImage &patternImage()
{
    static const QImage image = AssetImage::readPng(kPattern);
    return image;
}

// The layers every card of one size, pixel ratio, theme mode and status colour shares: the
// pattern (for cards without a banner), the gradient, the icon's disc and the status bar.
QImage staticLayers(qreal dpr, bool pattern, const QColor &sideBar, bool dark)
{
    using Key = std::tuple<qreal, bool, QRgb, bool>;
    // Keyed on everything that changes these pixels, so each pixel ratio, mode and status colour
    // gets its own image. A copy returned from here shares its pixels with the cached one.
    static std::map<Key, QImage> cache;
    const Key key{dpr, pattern, sideBar.rgba(), dark};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;

    QImage layers(QSize(EventCardFullPhoto::kSide, EventCardFullPhoto::kSide) * dpr, QImage::Format_ARGB32_Premultiplied);
    layers.setDevicePixelRatio(dpr);
    layers.fill(Qt::transparent);
    QPainter painter(&layers);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (pattern && !patternImage().isNull()) {
        // Scaled to cover the card, centred.
        const QSizeF image = patternImage().size();
        // An image twice as wide as high is scaled to the card's height, and the negative left
        // offset cuts equal parts from both sides.
        const QSizeF covered = image.scaled(QSizeF(kSide, kSide), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(QPointF((kSide - covered.width()) / 2, (kSide - covered.height()) / 2), covered),
                          patternImage());
    }
    // From fully transparent black at kGradientTop to black at 0.8 alpha at its bottom.
    QLinearGradient gradient(QPointF(0, kGradientTop), QPointF(0, kGradientTop + kGradientHeight));
    QColor shade(Qt::black);
    shade.setAlphaF(0);
    gradient.setColorAt(0, shade);
    shade.setAlphaF(kGradientOpacity);
    gradient.setColorAt(1, shade);
    painter.fillRect(QRectF(0, kGradientTop, kSide, kGradientHeight), gradient);

    EventIcon::paintDisc(painter, QRectF(kSide - kIconInset - EventIcon::kDiameter, kIconInset, EventIcon::kDiameter,
                                         EventIcon::kDiameter),
                         dark);

    // With a width of 7 and a radius of 10, the radius is 7. The arc box then runs from x -7 to 7,
    // so the whole top of the bar is one quarter circle from its top left down to its right edge.
    const double radius = std::min(kSideBarRadius, kSideBarWidth);
    const QRectF bar(0, kSide - kSideBarHeight, kSideBarWidth, kSideBarHeight);
    QPainterPath barPath;
    barPath.moveTo(bar.bottomLeft());
    barPath.lineTo(bar.topLeft());
    barPath.lineTo(bar.right() - radius, bar.top());
    // Starts at 90 degrees (the top of the circle) and sweeps 90 degrees clockwise to its right
    // point.
    barPath.arcTo(QRectF(bar.right() - 2 * radius, bar.top(), 2 * radius, 2 * radius), 90, -90);
    barPath.lineTo(bar.bottomRight());
    barPath.closeSubpath();
    painter.fillPath(barPath, sideBar);
    painter.end();
    cache.emplace(key, layers);
    return layers;
}

// The card's shape with its round corners, smooth, as an alpha mask of the card's size.
const QImage &cardShape(qreal dpr)
{
    // One mask per pixel ratio. A reference into a std::map stays valid as other ratios are added.
    static std::map<qreal, QImage> shapes;
    if (auto it = shapes.find(dpr); it != shapes.end())
        return it->second;
    QImage shape(QSize(EventCardFullPhoto::kSide, EventCardFullPhoto::kSide) * dpr, QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(dpr);
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(0, 0, kSide, kSide), EventCardFullPhoto::kRadius, EventCardFullPhoto::kRadius);
    painter.end();
    return shapes.emplace(dpr, shape).first->second;
}

QString formatDate(const QWidget *context, const QDateTime &date)
{
    // Uses the device's date format when the widget sits under a provider scope; otherwise it
    // falls back to a default CustomDatetime.
    if (tk::ProviderContainer *container = tk::ProviderScope::containerFor(context))
        return container->read(currentDeviceDateFormat)->formatDate(date);
    return CustomDatetime().formatDate(date);
}

// `point` moved onto the nearest device pixel, where a picture is copied as it is.
QPointF onPixels(QPointF point, qreal dpr)
{
    // At dpr 1.5, an x of 10.3 is 15.45 device pixels; that rounds to 15, giving 10.0.
    return {std::round(point.x() * dpr) / dpr, std::round(point.y() * dpr) / dpr};
}

// Draws `text` cut with an ellipsis to `width`, its line's top at `top`.
void drawLine(QPainter &painter, const QFont &font, const QString &text, double left, double top, double width)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // The line's top plus the font's ascent gives the baseline drawText expects.
    painter.drawText(QPointF(left, top + metrics.ascent()), CustomText::elidedLine(text, font, width));
}

} // namespace

// ---- EventIcon

QString EventIcon::categoryAsset(std::optional<qint64> iconId)
{
    // An absent, negative or unlisted id falls back to the first category.
    const qint64 id = iconId.value_or(0);
    const bool listed = id >= 0 && id < EventCategoryList::list().size();
    return *EventCategoryList::assetPath(listed ? int(id) : 0);
}

QColor EventIcon::fillColor(bool dark)
{
    // The page colour of the mode: grey 900 in the dark theme, whiteA700 in the light one.
    return (dark ? CustomTheme::darkTheme() : CustomTheme::normalTheme()).scaffoldBackgroundColor;
}

QColor EventIcon::pictureColor(bool dark)
{
    return dark ? ColorConstant::whiteA700() : ColorConstant::greyQuorvin();
}

void EventIcon::paintDisc(QPainter &painter, const QRectF &box, bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ColorConstant::goldQuorvin(), kRing));
    painter.setBrush(fillColor(dark));
    // The pen is centred on the ellipse's edge, so shrinking the box by half the ring keeps the
    // whole stroke inside the box.
    painter.drawEllipse(box.adjusted(kRing / 2, kRing / 2, -kRing / 2, -kRing / 2));
    painter.restore();
}

void EventIcon::paintPicture(QPainter &painter, const QRectF &box, const EventModel &event, bool dark,
                             const CustomCachedNetworkImage *customIcon)
{
    // An event with a custom icon never shows its category picture. It shows nothing until the
    // loader exists and has loaded, or a warning glyph if loading failed.
    if (event.customIcon()) {
        if (!customIcon)
            return;
        const QRectF inner = box.adjusted(kRing, kRing, -kRing, -kRing);
        if (customIcon->state() == CustomCachedNetworkImage::State::Failed) {
            IconGlyph::paint(painter, inner, IconGlyph::kWarning, kFailedImageGlyph, IconGlyph::errorRed());
            return;
        }
        const QImage image = customIcon->image();
        if (customIcon->state() != CustomCachedNetworkImage::State::Loaded || image.isNull())
            return;
        // Scaled to cover the disc and clipped to it, with smooth edges.
        const QSizeF own = image.deviceIndependentSize();
        // The larger of the two ratios covers the inner box. For an inner box of 40 × 40 and an 80
        // × 40 image, the scale is 1; the image overhangs left and right, and the ellipse clips
        // it.
        const double scale = std::max(inner.width() / own.width(), inner.height() / own.height());
        QTransform place;
        place.translate(inner.center().x(), inner.center().y());
        // Read the transform from the bottom up: the image is centred on its origin, then scaled
        // from its pixels to device-independent size times scale, then moved to the inner box's
        // centre.
        place.scale(scale / image.devicePixelRatio(), scale / image.devicePixelRatio());
        place.translate(-image.width() / 2.0, -image.height() / 2.0);
        QBrush brush(image);
        brush.setTransform(place);
        painter.save();
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawEllipse(inner);
        painter.restore();
        return;
    }
    // "assets/svg/event_category/x.svg" is the icon "event_category/x".
    QString icon = categoryAsset(event.iconId());
    icon = icon.mid(int(qstrlen("assets/svg/")));
    icon.chop(int(qstrlen(".svg")));
    // The pixmap is made for the painter's pixel ratio and put on whole device pixels, so it is
    // copied as it is rather than resampled.
    const QPixmap picture = IconCache::pixmap(icon, kPicture, pictureColor(dark), painter.device()->devicePixelRatioF());
    if (!picture.isNull())
        painter.drawPixmap(onPixels(box.center() - QPointF(kPicture / 2, kPicture / 2), painter.device()->devicePixelRatioF()),
                           picture);
}

// ---- EventCardFullPhoto

EventCardFullPhoto::EventCardFullPhoto(EventModel event, std::function<void()> onTap, bool isOnline, QWidget *parent)
    : tk::Pressable(parent), m_event(std::move(event)), m_onTap(std::move(onTap)), m_isOnline(isOnline),
      m_sideBarColor(ColorConstant::whiteA700())
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Tab focus only: a click presses the card without moving the focus onto it.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &tk::Pressable::clicked, this, [this] {
        if (m_onTap) {
            auto onTap = m_onTap; // the tap may replace the card
            onTap();
        }
    });
    setObjectName(QStringLiteral("event-card-%1").arg(m_event.id()));
    kit::onThemeChanged(this, [this] {
        // A face composed in the other mode is dropped; one not composed yet, or composed in the
        // current mode, is left alone.
        if (!m_face.isNull() && m_faceDark != _dark()) {
            m_face = {};
            update();
        }
    });
    _newCard();
}

EventCardFullPhoto::~EventCardFullPhoto() = default;

void EventCardFullPhoto::setEvent(EventModel event, bool isOnline)
{
    m_event = std::move(event);
    m_isOnline = isOnline;
    setObjectName(QStringLiteral("event-card-%1").arg(m_event.id()));
    _newCard();
}

QString EventCardFullPhoto::counterText(qint64 value)
{
    // 10000 shows as kCounterCap; 9999 and smaller go through NumberFormatter.
    return value > kLargestCounter ? kCounterCap : NumberFormatter::format(double(value));
}

QRect EventCardFullPhoto::cardRect() const
{
    // The card is centred in the widget. With a widget 20 pixels wider and taller than kSide, the
    // card starts at (10, 10).
    return {(width() - kSide) / 2, (height() - kSide) / 2, kSide, kSide};
}

bool EventCardFullPhoto::_dark() const
{
    return kit::isDark(this);
}

CustomCachedNetworkImage *EventCardFullPhoto::_loader(CustomCachedNetworkImage *current, const QString &url)
{
    // The object name holds the URL, so the same URL keeps its loader and whatever it has already
    // loaded.
    if (current && current->objectName() == url)
        return current;
    // The old loader is a child of the card and is deleted here before the new one replaces it.
    delete current;
    if (url.isEmpty())
        return nullptr;
    // It only loads: the card draws the picture itself, under its other layers.
    auto *loader = new CustomCachedNetworkImage(url, 0, false, this);
    loader->setObjectName(url);
    loader->hide();
    // Any change of loading state drops the face, so the next paint shows the loaded picture or
    // the warning glyph.
    connect(loader, &CustomCachedNetworkImage::stateChanged, this, [this] {
        m_face = {};
        update();
    });
    return loader;
}

void EventCardFullPhoto::_newCard()
{
    m_dates = formatDate(this, m_event.startDate()) + kDatesSeparator + formatDate(this, m_event.endDate());
    m_counters = {counterText(m_event.subscribersCount()), counterText(m_event.likes()), counterText(m_event.checksCount())};
    m_sideBarColor = SideBarEvent::getColor(m_event.isAdmin(), m_event.status(), m_event.userStatus());

    // Only the first banner is loaded. With no banners, m_banner becomes null and the card shows
    // the pattern instead.
    m_banner = _loader(m_banner, m_event.banners().isEmpty() ? QString() : m_event.banners().first().originalUrl());
    m_customIcon = _loader(m_customIcon, m_event.customIcon() ? m_event.customIcon()->originalUrl() : QString());

    // The badge exists only while the event is online; creating it or deleting it follows changes
    // of isOnline.
    if (m_isOnline && !m_badge) {
        m_badge = new AnimatedBluetoothIcon(ColorConstant::goldQuorvin(), true, this);
        m_badge->setObjectName(QStringLiteral("bluetooth-badge"));
        _placeBadge();
        m_badge->show();
    } else if (!m_isOnline && m_badge) {
        // The pointer is cleared as the badge is deleted, so _placeBadge and later calls see no
        // badge.
        delete std::exchange(m_badge, nullptr);
    }
    // Dates, counters, colour or loaders may have changed, so the face is composed again on the
    // next paint.
    m_face = {};
    update();
}

void EventCardFullPhoto::_placeBadge()
{
    if (!m_badge)
        return;
    const QRect card = cardRect();
    const QRectF badge = m_badge->badgeRect();
    // QRect's right() is one less than its edge, hence the +1. The badge moves so that the bottom
    // right of its badgeRect lies kBadgeInset inside the card's bottom right corner.
    m_badge->move(card.right() + 1 - kBadgeInset - int(badge.right()), card.bottom() + 1 - kBadgeInset - int(badge.bottom()));
}

void EventCardFullPhoto::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The card stays centred as the widget resizes, so the badge has to follow it.
    _placeBadge();
}

void EventCardFullPhoto::_composeFace()
{
    const qreal dpr = devicePixelRatioF();
    const bool dark = _dark();
    // The face is in device pixels, tagged with its ratio, so it is drawn at its logical size on
    // the widget.
    QImage face(QSize(kSide, kSide) * dpr, QImage::Format_ARGB32_Premultiplied);
    face.setDevicePixelRatio(dpr);
    face.fill(Qt::transparent);
    // Smoothing and antialiasing only where something is scaled or curved: a plain copy with them
    // on takes the slow road.
    QPainter painter(&face);

    const QRectF card(0, 0, kSide, kSide);
    // While the banner loads, nothing is drawn here. The static layers still leave the pattern
    // out, because a loader exists.
    if (m_banner) {
        if (m_banner->state() == CustomCachedNetworkImage::State::Loaded) {
            const QImage image = m_banner->image();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(CustomCachedNetworkImage::imageRect(image.deviceIndependentSize(), card.size()), image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        } else if (m_banner->state() == CustomCachedNetworkImage::State::Failed) {
            IconGlyph::paint(painter, card, IconGlyph::kWarning, kFailedImageGlyph, IconGlyph::errorRed());
        }
    }
    // The pattern is included only when the card has no banner loader at all.
    painter.drawImage(QPointF(0, 0), staticLayers(dpr, !m_banner, m_sideBarColor, dark));
    // Drawn after the static layers, so the picture lies on top of the disc those layers hold.
    EventIcon::paintPicture(painter,
                            QRectF(kSide - kIconInset - EventIcon::kDiameter, kIconInset, EventIcon::kDiameter,
                                   EventIcon::kDiameter),
                            m_event, dark, m_customIcon);

    // The text block: lines stacked and centred in their band, all white.
    const tk::TextTheme &texts = kit::theme(this).textTheme;
    tk::TextStyle nameStyle = texts.titleMedium;
    nameStyle.fontSize = kNameSize;
    tk::TextStyle bodyStyle = texts.bodyMedium;
    bodyStyle.fontSize = kBodySize;
    const QFont nameFont = nameStyle.font();
    const QFont bodyFont = bodyStyle.font();
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF bodyMetrics(bodyFont);
    // The counter row is as tall as the tallest of its icons (18) or the body text, whichever is
    // more.
    double rowHeight = bodyMetrics.height();
    for (const CounterIcon &icon : kCounterIcons)
        rowHeight = std::max(rowHeight, icon.size);
    // One name line and two body lines, each followed by kLineGap, then the counter row.
    const double blockHeight = nameMetrics.height() + kLineGap + 2 * (bodyMetrics.height() + kLineGap) + rowHeight;
    // Centres the block vertically in the band that starts at kTextTop and is kTextHeight tall; a
    // taller block starts above the band.
    double top = kTextTop + (kTextHeight - blockHeight) / 2;
    painter.setPen(ColorConstant::whiteA700());
    drawLine(painter, nameFont, m_event.name(), kTextLeft, top, kNameWidth);
    top += nameMetrics.height() + kLineGap;
    drawLine(painter, bodyFont, m_event.address(), kTextLeft, top, kAddressWidth);
    top += bodyMetrics.height() + kLineGap;
    drawLine(painter, bodyFont, m_dates, kTextLeft, top, kDatesWidth);
    top += bodyMetrics.height() + kLineGap;

    double x = kTextLeft;
    painter.setFont(bodyFont);
    for (size_t i = 0; i < kCounterIcons.size(); ++i) {
        const CounterIcon &icon = kCounterIcons[i];
        const QPixmap glyph = IconCache::pixmap(QString::fromLatin1(icon.name), icon.size, ColorConstant::whiteA700(), dpr);
        if (!glyph.isNull())
            painter.drawPixmap(onPixels(QPointF(x, top + (rowHeight - icon.size) / 2), dpr), glyph);
        // Each counter's text starts kCounterIconGap after its icon, and kCounterGap separates one
        // group from the next.
        x += icon.size + kCounterIconGap;
        // The text line is centred in the row as the icon is, and its ascent moves the point down
        // to the baseline.
        painter.drawText(QPointF(x, top + (rowHeight - bodyMetrics.height()) / 2 + bodyMetrics.ascent()), m_counters[i]);
        x += bodyMetrics.horizontalAdvance(m_counters[i]);
        if (i + 1 < kCounterIcons.size())
            x += kCounterGap;
    }

    // The rounded corners, smooth: everything outside them is cleared.
    // (Only the four corners: this composition mode is slow over the whole card.)
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    const QImage &shape = cardShape(dpr);
    // Rounding the radius up makes each square cover the full curve of its corner.
    const double r = std::ceil(kRadius);
    for (const QRectF &corner : {QRectF(0, 0, r, r), QRectF(kSide - r, 0, r, r), QRectF(0, kSide - r, r, r),
                                 QRectF(kSide - r, kSide - r, r, r)})
        painter.drawImage(corner, shape, QRectF(corner.topLeft() * dpr, corner.size() * dpr));
    painter.end();
    m_face = face;
    m_faceDark = dark;
}

void EventCardFullPhoto::paintEvent(QPaintEvent *)
{
    // The face is recomposed when it was dropped or drawn for another pixel ratio, as when the
    // window moves to another screen.
    if (m_face.isNull() || !qFuzzyCompare(m_face.devicePixelRatio(), devicePixelRatioF()))
        _composeFace();
    QPainter painter(this);
    const QRect card = cardRect();
    painter.drawImage(card.topLeft(), m_face);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ColorConstant::goldQuorvin(), kFocusRing));
        painter.setBrush(Qt::NoBrush);
        // The stroke is centred on its path. Pushing the path out by the gap plus half the ring
        // leaves exactly kFocusGap between the card and the ring's inner edge.
        const double out = kFocusGap + kFocusRing / 2;
        // Growing the radius by the same amount keeps the ring's corners concentric with the
        // card's.
        painter.drawRoundedRect(QRectF(card).adjusted(-out, -out, out, out), kRadius + out, kRadius + out);
    }
}
