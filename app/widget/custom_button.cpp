/*
 * A pressable button whose widget width can animate while its face stays at the target width
 * inside the outer margins. The constructor disables the button when it has no action, applies the
 * loading state, routes clicked to press(), sizes the widget and sets the spinner running.
 * setWidth moves m_current toward targetWidth() over 200 ms, resizing at each step. faceRect clips
 * the face to the room left inside Margins::betweenTextButton. paintEvent draws the face, the
 * hover or press tint and the focus ring, then the spinner or the elided label.
 */
#include "widget/custom_button.h"

#include "default_values/margins.h"
#include "default_values/paddings.h"
#include "theme/app_fonts.h"
#include "widget/kit_context.h"

#include <tk/theme_data.h>

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double kSpinnerWidth = 28;
constexpr double kSpinnerHeight = 30;
constexpr tk::milliseconds kWidthDuration{200};
} // namespace

CustomButton::CustomButton(std::function<void()> onPressed, std::optional<double> width, const QString &text,
                           bool isLoading, const QColor &color, QWidget *parent)
    : tk::Pressable(parent), m_onPressed(std::move(onPressed)), m_width(width), m_text(text), m_color(color),
      m_current(targetWidth()), m_spinner(this, [this] { return spinnerRect().toAlignedRect(); })
{
    AppFonts::ensureLoaded(); // its text is set in Lato
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor); // a disabled widget shows the default one
    // Made without an action, it is disabled.
    setEnabled(bool(m_onPressed));
    setLoading(isLoading);
    connect(this, &tk::Pressable::clicked, this, &CustomButton::press);
    resizeToCurrent();
    updateSpinnerTimer();
}

CustomButton::~CustomButton() = default;

void CustomButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
}

void CustomButton::setWidth(std::optional<double> width)
{
    const double from = m_current;
    m_width = width;
    const double to = targetWidth();
    // When the width is unchanged, any running animation is stopped and the box snaps to the
    // target.
    if (qFuzzyCompare(from, to)) {
        m_widthAnimation.stop();
        m_current = to;
        resizeToCurrent();
        return;
    }
    m_widthAnimation.start(
        kWidthDuration,
        [this, from, to](double t) {
            // With t from 0 to 1 on an ease-in curve, going from 380 to 200 gives 290 at t = 0.5.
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

void CustomButton::loadingChanged()
{
    updateSpinnerTimer();
}

bool CustomButton::hitButton(const QPointF &position) const
{
    return faceRect().contains(position);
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
    // When the width shrinks from 380 to 200, the target drops at once, so the face takes its new
    // width right away while the box narrows. When it grows, the face widens with the box until
    // the room reaches the target.
    const double available = std::max(0.0, m_current - margin.left() - margin.right());
    return {margin.left(), margin.top(), std::min(targetWidth(), available), kHeight};
}

QRectF CustomButton::spinnerRect() const
{
    if (!isLoading())
        return {};
    const QRectF face = faceRect();
    return {face.center().x() - kSpinnerWidth / 2, face.center().y() - kSpinnerHeight / 2, kSpinnerWidth,
            kSpinnerHeight};
}

QSize CustomButton::sizeHint() const
{
    const QMarginsF &margin = Margins::betweenTextButton();
    // The width is rounded from the animated value; the height is the rounded-up sum of the
    // margins and 55.
    return {int(std::round(m_current)), int(std::ceil(margin.top() + kHeight + margin.bottom()))};
}

void CustomButton::resizeToCurrent()
{
    setFixedSize(sizeHint());
    update();
}

void CustomButton::updateSpinnerTimer()
{
    // Called from the constructor and from loadingChanged(), so the spinner runs only while
    // loading.
    m_spinner.setRunning(isLoading());
}

void CustomButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = faceRect();
    QPainterPath shape;
    shape.addRoundedRect(face, kRadius, kRadius);
    painter.fillPath(shape, faceColor());
    if (!isDisabled() && (isHovered() || isDown())) {
        // The foreground tint is the button's own colour.
        QColor tint = m_color;
        // The alpha replaces the colour's own: 0.1 while pressed, 0.08 on hover.
        tint.setAlphaF(isDown() ? 0.1f : 0.08f);
        painter.fillPath(shape, tint);
    }
    if (hasKeyboardFocus()) {
        // The face has no room around it (its box is only as wide as it is): the ring lies inside.
        const double middle = kFocusInset + kFocusWidth / 2;
        painter.setPen(QPen(Qt::white, kFocusWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(face.adjusted(middle, middle, -middle, -middle), kRadius - middle, kRadius - middle);
    }
    if (isLoading()) {
        // While loading, the spinner takes the label's place.
        m_spinner.paint(painter, spinnerRect(), Qt::white);
        return;
    }
    tk::TextStyle label{Qt::white, 16, 700, QStringLiteral("Lato")};
    painter.setFont(label.font());
    painter.setPen(Qt::white);
    painter.setLayoutDirection(kit::directionOf(m_text));
    const QRectF inner = face.marginsRemoved(Paddings::betweenTextButton());
    // The label is cut with an ellipsis to the face's width less the padding, in the text's own
    // direction.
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
