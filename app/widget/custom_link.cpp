#include "widget/custom_link.h"

#include "utils/color_constant.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The ripple: the link's own colour at this opacity, grown from the press until it covers the
// link, then fading out once the press is over.
constexpr double kRippleAlpha = 0.2;
constexpr double kUnderlineWidth = 1;
} // namespace

CustomLink::CustomLink(std::function<void()> onTap, const QString &text, std::optional<tk::TextStyle> style,
                       QWidget *parent)
    : tk::Pressable(parent),
      m_label(new CustomText(text, Qt::AlignCenter, style.value_or(defaultStyle()), TextOverflow::Ellipsis, 1)),
      m_onTap(std::move(onTap))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(m_label->sizePolicy());
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The text is the whole link: its size, and its lines for a width.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_label);
    connect(this, &tk::Pressable::clicked, this, [this] {
        if (m_onTap) {
            auto action = m_onTap; // the action may delete the link
            action();
        }
    });
}

tk::TextStyle CustomLink::defaultStyle()
{
    return {ColorConstant::goldQuorvin(), 13, 400, QStringLiteral("Lato")};
}

void CustomLink::setText(const QString &text)
{
    m_label->setText(text);
    updateGeometry();
}

void CustomLink::setStyle(std::optional<tk::TextStyle> style)
{
    m_label->setStyle(std::move(style).value_or(defaultStyle()));
    updateGeometry();
}

void CustomLink::pressStarted(const QPointF &position)
{
    m_rippleCentre = position;
    m_rippleFade.stop();
    m_rippleOpacity = 1;
    // Grown until it reaches the link's farthest corner.
    const QRectF box(rect());
    double reach = 0;
    for (const QPointF &corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
        reach = std::max(reach, std::hypot(corner.x() - position.x(), corner.y() - position.y()));
    m_rippleGrowth.start(
        kRippleGrowth,
        [this, reach](double t) {
            m_rippleRadius = reach * t;
            update();
        },
        {}, QEasingCurve(QEasingCurve::OutCubic));
}

void CustomLink::pressEnded()
{
    m_rippleFade.start(
        kRippleFade,
        [this](double t) {
            m_rippleOpacity = 1 - t;
            if (t >= 1)
                m_rippleRadius = 0;
            update();
        },
        {}, QEasingCurve(QEasingCurve::Linear));
}

void CustomLink::paintEvent(QPaintEvent *)
{
    const bool ripple = showsRipple();
    const bool underline = hasKeyboardFocus();
    if (!ripple && !underline)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = effectiveStyle().color;
    if (ripple) {
        QColor ink = color;
        ink.setAlphaF(float(color.alphaF() * kRippleAlpha * m_rippleOpacity));
        painter.setClipRect(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(m_rippleCentre, m_rippleRadius, m_rippleRadius);
    }
    if (underline) {
        // Under the text as it is drawn, centred, at most the link's width.
        const QFontMetricsF metrics(m_label->font());
        const double width = std::min(double(this->width()), metrics.horizontalAdvance(text()));
        const double y = height() - kUnderlineWidth / 2;
        painter.setClipping(false);
        painter.setPen(QPen(color, kUnderlineWidth));
        painter.drawLine(QPointF((this->width() - width) / 2, y), QPointF((this->width() + width) / 2, y));
    }
}
