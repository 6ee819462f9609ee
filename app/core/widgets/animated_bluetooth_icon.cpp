/*
 * Draws a Bluetooth badge over a ring whose scale follows a triangle wave from the pulse
 * controller. The controller is created on first show and ticks every animation frame, repainting
 * only while animation is on. Painting rebuilds two cached layers when they are missing or the
 * pixel ratio changes, scales the lower one about the badge centre and draws the upper one
 * unscaled on top.
 */
#include "core/widgets/animated_bluetooth_icon.h"

#include "utils/color_constant.h"
#include "widget/icon_cache.h"

#include <tk/shell/animation.h>

#include <QPainter>

#include <cmath>

BluetoothPulseController::BluetoothPulseController() = default;
BluetoothPulseController::~BluetoothPulseController() = default;

void BluetoothPulseController::repeat(std::function<void()> tick)
{
    // The start time anchors value(); before repeat() it is invalid and value() gives the lower
    // bound.
    m_start = tk::Clock::current().now();
    m_timer.startPeriodic(tk::Animation::kFrameInterval, std::move(tick));
}

void BluetoothPulseController::stop()
{
    m_timer.stop();
}

double BluetoothPulseController::valueAt(qint64 elapsedMs)
{
    // The phase is the elapsed time modulo 2000 ms, made non-negative, so −500 ms maps to 1500
    // just as 1500 ms does.
    const qint64 phase = ((elapsedMs % (2 * durationMs)) + 2 * durationMs) % (2 * durationMs);
    // The value rises for the first 1000 ms and falls after: 1500 ms gives t = 0.5, hence 1.0 +
    // 0.3 × 0.5 = 1.15.
    const double t = phase <= durationMs ? double(phase) / durationMs : double(2 * durationMs - phase) / durationMs;
    return lowerBound + (upperBound - lowerBound) * t;
}

double BluetoothPulseController::value() const
{
    if (!m_start.isValid())
        return lowerBound;
    return valueAt(m_start.msecsTo(tk::Clock::current().now()));
}

AnimatedBluetoothIcon::AnimatedBluetoothIcon(const QColor &color, bool animate, QWidget *parent)
    : QWidget(parent), m_color(color), m_animate(animate)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

AnimatedBluetoothIcon::~AnimatedBluetoothIcon()
{
    // Stops the periodic tick, whose callback captures this widget.
    if (m_animationController)
        m_animationController->stop();
}

QSize AnimatedBluetoothIcon::sizeHint() const
{
    // Leaves room for the fully grown ring: ceil(25 × 1.3) = 33, so the widget is 33 × 33.
    const int side = int(std::ceil(kBadge * BluetoothPulseController::upperBound));
    return {side, side};
}

QRectF AnimatedBluetoothIcon::badgeRect() const
{
    const QSizeF box = sizeHint();
    // Centred: (33 − 25) / 2 = 4 gives the rectangle (4, 4, 25, 25).
    return {(box.width() - kBadge) / 2, (box.height() - kBadge) / 2, kBadge, kBadge};
}

void AnimatedBluetoothIcon::setAnimate(bool animate)
{
    if (animate != m_animate) {
        m_animate = animate;
        update();
    }
}

double AnimatedBluetoothIcon::ringScale() const
{
    return m_animate && m_animationController ? m_animationController->value() : 1.0;
}

void AnimatedBluetoothIcon::initState()
{
    // The controller runs from the first appearance until the widget goes, also while `animate` is
    // off; only the ring's scale reads it.
    m_animationController = std::make_unique<BluetoothPulseController>();
    m_animationController->repeat([this] {
        if (m_animate)
            update();
    });
}

void AnimatedBluetoothIcon::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show creates the controller; later shows reuse it.
    if (!m_animationController)
        initState();
}

void AnimatedBluetoothIcon::buildLayers()
{
    const qreal dpr = devicePixelRatioF();
    m_layerRatio = dpr;
    // Layers are sized in device pixels and tagged with the ratio, so they are drawn in 25-unit
    // logical coordinates; at ratio 2 each is 50 × 50 pixels.
    const int pixels = int(std::ceil(kBadge * dpr));
    auto layer = [&] {
        QPixmap pixmap(pixels, pixels);
        pixmap.fill(Qt::transparent);
        pixmap.setDevicePixelRatio(dpr);
        return pixmap;
    };
    // Lower layer: the translucent disc with a solid dot of half its size at its centre.
    m_lower = layer();
    {
        QPainter painter(&m_lower);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor translucent = m_color;
        translucent.setAlphaF(0.5f);
        painter.setBrush(translucent);
        painter.drawEllipse(QRectF(0, 0, kBadge, kBadge));
        painter.setBrush(m_color);
        const double dot = kBadge / 2;
        painter.drawEllipse(QRectF((kBadge - dot) / 2, (kBadge - dot) / 2, dot, dot));
    }
    ++m_lowerBuilds;
    // Upper layer: the solid badge with the white Bluetooth icon.
    m_upper = layer();
    {
        QPainter painter(&m_upper);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(0, 0, kBadge, kBadge));
        const double icon = 18;
        const QPixmap glyph = IconCache::pixmap(QStringLiteral("bluetooth-solid"), icon, ColorConstant::whiteA700(), dpr);
        if (!glyph.isNull())
            painter.drawPixmap(QPointF((kBadge - icon) / 2, (kBadge - icon) / 2), glyph);
    }
}

void AnimatedBluetoothIcon::paintEvent(QPaintEvent *)
{
    // A move to a screen with another ratio rebuilds both layers and counts another lower build.
    if (m_lower.isNull() || !qFuzzyCompare(m_layerRatio, devicePixelRatioF()))
        buildLayers();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF badge = badgeRect();
    const double scale = ringScale();
    painter.save();
    painter.translate(badge.center());
    painter.scale(scale, scale);
    // At scale 1.3 the 25-unit disc spans 32.5, which fits inside the 33-unit widget.
    painter.drawPixmap(QPointF(-kBadge / 2, -kBadge / 2), m_lower);
    painter.restore();
    painter.drawPixmap(badge.topLeft(), m_upper);
}
