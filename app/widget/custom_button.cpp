#include "widget/custom_button.h"

#include "default_values/margins.h"
#include "default_values/paddings.h"
#include "theme/app_fonts.h"
#include "widget/kit_context.h"

#include <tk/theme_data.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double kSpinnerWidth = 28;
constexpr double kSpinnerHeight = 30;
constexpr double kSpinnerStroke = 3;
constexpr tk::milliseconds kWidthDuration{200};
constexpr double kSpinnerPeriodMs = 1333; // one turn of the arc
} // namespace

CustomButton::CustomButton(std::function<void()> onPressed, std::optional<double> width, const QString &text,
                           bool isLoading, const QColor &color, QWidget *parent)
    : QWidget(parent), m_onPressed(std::move(onPressed)), m_width(width), m_text(text), m_loading(isLoading),
      m_color(color), m_current(targetWidth())
{
    AppFonts::ensureLoaded(); // its text is set in Lato
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(isDisabled() ? Qt::NoFocus : Qt::StrongFocus);
    setCursor(isDisabled() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    resizeToCurrent();
    updateSpinnerTimer();
}

CustomButton::~CustomButton() = default;

void CustomButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    setFocusPolicy(isDisabled() ? Qt::NoFocus : Qt::StrongFocus);
    setCursor(isDisabled() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void CustomButton::setWidth(std::optional<double> width)
{
    const double from = m_current;
    m_width = width;
    const double to = targetWidth();
    if (qFuzzyCompare(from, to)) {
        m_widthAnimation.stop();
        m_current = to;
        resizeToCurrent();
        return;
    }
    m_widthAnimation.start(
        kWidthDuration,
        [this, from, to](double t) {
            m_current = from + (to - from) * t;
            resizeToCurrent();
        },
        {}, tk::curves::easeIn());
}

void CustomButton::setText(const QString &text)
{
    m_text = text;
    update();
}

void CustomButton::setLoading(bool isLoading)
{
    if (isLoading == m_loading)
        return;
    m_loading = isLoading;
    updateSpinnerTimer();
    update();
}

void CustomButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QColor CustomButton::faceColor() const
{
    QColor face = m_color;
    if (isDisabled())
        face.setAlphaF(float(m_color.alphaF() * 0.8));
    return face;
}

QRectF CustomButton::faceRect() const
{
    // The face keeps its fixed size within the box that is left inside the outer margin.
    const QMarginsF &margin = Margins::betweenTextButton();
    const double available = std::max(0.0, m_current - margin.left() - margin.right());
    return {margin.left(), margin.top(), std::min(targetWidth(), available), kHeight};
}

QRectF CustomButton::spinnerRect() const
{
    if (!m_loading)
        return {};
    const QRectF face = faceRect();
    return {face.center().x() - kSpinnerWidth / 2, face.center().y() - kSpinnerHeight / 2, kSpinnerWidth,
            kSpinnerHeight};
}

QSize CustomButton::sizeHint() const
{
    const QMarginsF &margin = Margins::betweenTextButton();
    return {int(std::round(m_current)), int(std::ceil(margin.top() + kHeight + margin.bottom()))};
}

void CustomButton::resizeToCurrent()
{
    setFixedSize(sizeHint());
    update();
}

void CustomButton::updateSpinnerTimer()
{
    if (m_loading && !m_spinnerTimer.isActive()) {
        m_spinnerStart = tk::Clock::current().now();
        m_spinnerTimer.startPeriodic(tk::Animation::kFrameInterval, [this] { update(spinnerRect().toAlignedRect()); });
    } else if (!m_loading) {
        m_spinnerTimer.stop();
    }
}

void CustomButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = faceRect();
    QPainterPath shape;
    shape.addRoundedRect(face, kRadius, kRadius);
    painter.fillPath(shape, faceColor());
    if (!isDisabled() && (m_hover || m_pressed)) {
        // The foreground tint is the button's own colour.
        QColor tint = m_color;
        tint.setAlphaF(m_pressed ? 0.1f : 0.08f);
        painter.fillPath(shape, tint);
    }
    if (m_loading) {
        const qint64 elapsed = m_spinnerStart.msecsTo(tk::Clock::current().now());
        const double phase = std::fmod(double(elapsed), kSpinnerPeriodMs) / kSpinnerPeriodMs;
        const QRectF box = spinnerRect();
        const double side = std::min(box.width(), box.height()) - kSpinnerStroke;
        const QRectF arc(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        painter.setPen(QPen(Qt::white, kSpinnerStroke, Qt::SolidLine, Qt::FlatCap));
        // A quarter-to-three-quarter arc that turns once per period.
        const double span = 90 + 180 * std::abs(std::sin(phase * M_PI));
        painter.drawArc(arc, int(-phase * 360 * 16), int(span * 16));
        return;
    }
    tk::TextStyle label{Qt::white, 16, 700, QStringLiteral("Lato")};
    painter.setFont(label.font());
    painter.setPen(Qt::white);
    painter.setLayoutDirection(kit::directionOf(m_text));
    const QRectF inner = face.marginsRemoved(Paddings::betweenTextButton());
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_text, Qt::ElideRight, int(inner.width())));
}

void CustomButton::press()
{
    if (m_onPressed) {
        // Copy: the action may replace or destroy this button.
        auto action = m_onPressed;
        action();
    }
}

void CustomButton::mousePressEvent(QMouseEvent *event)
{
    if (isDisabled() || event->button() != Qt::LeftButton || !faceRect().contains(event->position())) {
        event->ignore();
        return;
    }
    m_pressed = true;
    update();
}

void CustomButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    update();
    if (event->button() == Qt::LeftButton && faceRect().contains(event->position()))
        press();
}

void CustomButton::keyPressEvent(QKeyEvent *event)
{
    if (!isDisabled() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        press();
    else
        QWidget::keyPressEvent(event);
}

void CustomButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void CustomButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}
