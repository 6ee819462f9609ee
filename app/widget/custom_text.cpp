#include "widget/custom_text.h"

#include "widget/kit_context.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace {
// A line width no text reaches.
constexpr double kUnbounded = 1e6;
} // namespace

CustomText::CustomText(const QString &text, Qt::Alignment textAlign, std::optional<tk::TextStyle> style,
                       TextOverflow overflow, std::optional<int> maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_align(textAlign), m_style(std::move(style)), m_overflow(overflow),
      m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(effectiveStyle().font());
    kit::onThemeChanged(this, [this] { invalidate(); });
}

void CustomText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidate();
}

void CustomText::setStyle(std::optional<tk::TextStyle> style)
{
    m_style = std::move(style);
    invalidate();
}

tk::TextStyle CustomText::effectiveStyle() const
{
    const tk::TextStyle &body = kit::theme(this).textTheme.bodyMedium;
    tk::TextStyle style = m_style.value_or(body);
    if (!style.color.isValid())
        style.color = body.color;
    if (style.family.isEmpty())
        style.family = body.family; // every text is in the theme's family
    return style;
}

void CustomText::invalidate()
{
    m_cachedWidth = -1;
    m_naturalWidth = -1;
    setFont(effectiveStyle().font());
    updateGeometry();
    update();
}

QList<CustomText::Line> CustomText::layoutLines(double width, bool *truncated) const
{
    const int key = int(std::floor(width));
    if (key == m_cachedWidth) {
        if (truncated)
            *truncated = m_cachedTruncated;
        return m_cachedLines;
    }
    QList<Line> lines;
    bool cut = false;
    const QFont f = font();
    const QFontMetricsF metrics(f);
    const int limit = m_maxLines.value_or(std::numeric_limits<int>::max());
    QString text = m_text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, f);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == limit) {
            cut = true;
            break;
        }
        lines.append({text.mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
    }
    layout.endLayout();
    if (cut && !lines.isEmpty() && m_overflow == TextOverflow::Ellipsis) {
        // The last line shown ends in an ellipsis and takes the rest of the text.
        Line &last = lines.last();
        qsizetype start = 0;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            start += lines.at(i).text.size();
        last.text = metrics.elidedText(text.mid(start).simplified(), Qt::ElideRight, width);
        last.width = metrics.horizontalAdvance(last.text);
    }
    for (Line &line : lines) {
        // Trailing breaks and separators take no room.
        while (!line.text.isEmpty() && (line.text.back() == QChar::LineSeparator || line.text.back().isSpace()))
            line.text.chop(1);
    }
    m_cachedWidth = key;
    m_cachedLines = lines;
    m_cachedTruncated = cut;
    if (truncated)
        *truncated = cut;
    return lines;
}

double CustomText::naturalWidth() const
{
    if (m_naturalWidth < 0) {
        // Measured by the same layout that breaks the lines, so that a text given its own width
        // stays on one line (font metrics alone can answer a fraction of a pixel less).
        QString text = m_text;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, font());
        layout.beginLayout();
        double widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(kUnbounded);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        m_naturalWidth = widest;
    }
    return m_naturalWidth;
}

QSize CustomText::sizeHint() const
{
    const int width = int(std::ceil(naturalWidth()));
    return {width, heightForWidth(qMax(1, width))};
}

QSize CustomText::minimumSizeHint() const
{
    return {0, int(std::ceil(QFontMetricsF(font()).height()))};
}

int CustomText::heightForWidth(int width) const
{
    // A text whose width is limited is never laid out wider, whatever room its layout offers.
    width = std::min(width, maximumWidth());
    const qsizetype lines = std::max<qsizetype>(1, layoutLines(width).size());
    return int(std::ceil(lines * QFontMetricsF(font()).lineSpacing()));
}

void CustomText::paintEvent(QPaintEvent *)
{
    bool truncated = false;
    const QList<Line> lines = layoutLines(width(), &truncated);
    if (lines.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(effectiveStyle().color);
    const QFontMetricsF metrics(font());
    const double total = lines.size() * metrics.lineSpacing();
    double y = 0;
    if (m_align & Qt::AlignVCenter)
        y = (height() - total) / 2;
    else if (m_align & Qt::AlignBottom)
        y = height() - total;
    // The text runs in its own direction: an Arabic paragraph is written right to left and its
    // leading edge is the right one.
    const Qt::LayoutDirection direction = kit::directionOf(m_text);
    painter.setLayoutDirection(direction);
    const bool rtl = direction == Qt::RightToLeft;
    const Qt::Alignment horizontal = QStyle::visualAlignment(direction, m_align & Qt::AlignHorizontal_Mask);
    const QColor color = effectiveStyle().color;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        if (truncated && m_overflow == TextOverflow::Fade && i + 1 == lines.size()) {
            // The last line shown fades out towards its end.
            QLinearGradient fade(width() * (rtl ? 0.25 : 0.75), 0, rtl ? 0 : width(), 0);
            fade.setColorAt(0, color);
            fade.setColorAt(1, Qt::transparent);
            painter.setPen(QPen(QBrush(fade), 1));
        }
        double x = 0;
        if (horizontal & Qt::AlignHCenter)
            x = (width() - line.width) / 2;
        else if (horizontal & Qt::AlignRight)
            x = width() - line.width;
        painter.drawText(QPointF(x, y + metrics.ascent()), line.text);
        y += metrics.lineSpacing();
    }
}
