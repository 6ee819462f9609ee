#include "widget/custom_text.h"

#include "theme/app_fonts.h"
#include "widget/kit_context.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {
// A line width no text reaches.
constexpr double kUnbounded = 1e6;
// No line of the console is wider than its window: a text with a line limit lays out no more than
// its lines could hold at this width.
constexpr double kWidestLine = 1280;
// No letter, space or mark of a line is narrower on average than an eighth of the font's size, so
// a line `w` wide shows at most 8w/size characters; these few more carry the break at its end.
constexpr double kCharactersPerEm = 8;
constexpr qsizetype kLineSlack = 16;
// The widths whose lines a text keeps: a layout asks for a few in turn as it settles.
constexpr qsizetype kLayoutsKept = 4;
// A line grows for what its glyphs need up to this many times its spacing (a stack of marks
// beyond that is cut).
constexpr double kTallestLine = 2;
constexpr QChar kEllipsis(0x2026);

// The capitals with the highest accents among the console's languages and the names it shows:
// the baseline of every line leaves room above it for them.
const QString kAccentedCapitals = QStringLiteral("ÀÁÂÃÄÅÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝŸЁЙЇ");

// The most characters that one line `width` wide shows in `font`.
qsizetype charactersPerLine(const QFont &font, double width)
{
    const double em = std::max(1, QFontInfo(font).pixelSize());
    return qsizetype(std::ceil(std::clamp(width, 1.0, kWidestLine) * kCharactersPerEm / em)) + kLineSlack;
}

// How far the ink of a line's glyphs rises above its baseline and reaches below it. A glyph's ink
// is the box its font's engine gives it, in whole pixels as drawn: hinting can move a part of a
// glyph (Arabic's dots, an accent) by a pixel from where its outline has it.
struct Ink {
    double above = 0;
    double below = 0;
};

Ink inkOf(const QTextLine &line)
{
    Ink ink;
    const double baseline = line.y() + line.ascent();
    for (const QGlyphRun &run : line.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF box = font.boundingRect(glyphs.at(i));
            if (box.isEmpty())
                continue;
            ink.above = std::max(ink.above, baseline - (positions.at(i).y() + box.top()));
            ink.below = std::max(ink.below, positions.at(i).y() + box.bottom() - baseline);
        }
    }
    return ink;
}

// The ink of `text` set on one line.
Ink inkOf(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    Ink ink;
    if (line.isValid()) {
        line.setLineWidth(kUnbounded);
        ink = inkOf(line);
    }
    layout.endLayout();
    return ink;
}

// How the lines of a font sit in their boxes.
struct LineMetrics {
    double spacing = 0;
    // From a box's top to its baseline, on a whole pixel: where the toolkit puts it (the font's
    // ascent and half its leading above), or lower where the accents of capitals need it.
    double baseline = 0;
};

const LineMetrics &lineMetricsOf(const QFont &font)
{
    static QHash<QString, LineMetrics> cache;
    const QString key = font.key();
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QFontMetricsF metrics(font);
    double accents = 0;
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid()) {
        for (const quint32 glyph : raw.glyphIndexesForString(kAccentedCapitals)) {
            const QRectF box = glyph ? raw.boundingRect(glyph) : QRectF();
            if (!box.isEmpty())
                accents = std::max(accents, -box.top());
        }
    }
    LineMetrics line;
    line.spacing = metrics.lineSpacing();
    line.baseline = std::max(std::round(metrics.ascent() + metrics.leading() / 2), std::ceil(accents - 1e-3));
    return *cache.insert(key, line);
}

// Places a line in its box: its baseline where the font's lines have it, or lower for glyphs that
// rise higher; its box as high as the font's spacing, or higher for glyphs that reach lower.
void place(double &baseline, double &height, const LineMetrics &metrics, const Ink &ink)
{
    baseline = std::max(metrics.baseline, std::ceil(ink.above - 1e-3));
    height = std::clamp(baseline + ink.below, metrics.spacing, kTallestLine * metrics.spacing);
}

// The first `room` characters of `text` (all of it when it has no more), keeping a surrogate pair
// whole.
QString startOf(const QString &text, qsizetype room)
{
    if (text.size() <= room)
        return text;
    if (room > 0 && text.at(room - 1).isHighSurrogate())
        ++room;
    return text.left(room);
}

} // namespace

QString CustomText::elidedLine(const QString &text, const QFont &font, double width)
{
    const QFontMetricsF metrics(font);
    const qsizetype room = charactersPerLine(font, width);
    if (text.size() <= room)
        return metrics.elidedText(text, Qt::ElideRight, width);
    return metrics.elidedText(startOf(text, room) + kEllipsis, Qt::ElideRight, width);
}

CustomText::CustomText(const QString &text, Qt::Alignment textAlign, std::optional<tk::TextStyle> style,
                       TextOverflow overflow, std::optional<int> maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_align(textAlign), m_style(std::move(style)), m_overflow(overflow),
      m_maxLines(maxLines)
{
    AppFonts::ensureLoaded(); // its text is set in Lato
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
    m_layouts.clear();
    m_naturalWidth = -1;
    setFont(effectiveStyle().font());
    updateGeometry();
    update();
}

QString CustomText::laidOutText(double width) const
{
    QString text = m_maxLines ? startOf(m_text, qsizetype(std::max(1, *m_maxLines)) * charactersPerLine(font(), width))
                              : m_text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

QList<CustomText::Line> CustomText::layoutLines(double width, bool *truncated) const
{
    const int key = int(std::floor(width));
    for (const Layout &layout : std::as_const(m_layouts)) {
        if (layout.width == key) {
            if (truncated)
                *truncated = layout.truncated;
            return layout.lines;
        }
    }
    QList<Line> lines;
    QList<Ink> inks;
    const QFont f = font();
    const QFontMetricsF metrics(f);
    const int limit = m_maxLines.value_or(std::numeric_limits<int>::max());
    const QString text = laidOutText(width);
    // Only the start of a long text was laid out: the rest is cut in any case.
    const bool rest = text.size() < m_text.size();
    bool cut = false;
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
        inks.append(inkOf(line));
    }
    layout.endLayout();
    cut = cut || rest;
    if (cut && !lines.isEmpty() && m_overflow == TextOverflow::Ellipsis) {
        // The last line shown ends in an ellipsis and takes the rest of the text.
        Line &last = lines.last();
        qsizetype start = 0;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            start += lines.at(i).text.size();
        QString tail = text.mid(start).simplified();
        if (rest)
            tail += kEllipsis;
        last.text = metrics.elidedText(tail, Qt::ElideRight, width);
        last.width = metrics.horizontalAdvance(last.text);
        inks.last() = inkOf(last.text, f);
    }
    const LineMetrics &lineMetrics = lineMetricsOf(f);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Line &line = lines[i];
        // Trailing breaks and separators take no room.
        while (!line.text.isEmpty() && (line.text.back() == QChar::LineSeparator || line.text.back().isSpace()))
            line.text.chop(1);
        place(line.baseline, line.height, lineMetrics, inks.at(i));
    }
    if (m_layouts.size() == kLayoutsKept)
        m_layouts.removeFirst();
    m_layouts.append({key, lines, cut});
    if (truncated)
        *truncated = cut;
    return lines;
}

double CustomText::naturalWidth() const
{
    if (m_naturalWidth < 0) {
        // Measured by the same layout that breaks the lines, so that a text given its own width
        // stays on one line (font metrics alone can answer a fraction of a pixel less).
        QTextLayout layout(laidOutText(kWidestLine), font());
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
    const QList<Line> lines = layoutLines(width);
    if (lines.isEmpty())
        return int(std::ceil(lineMetricsOf(font()).spacing));
    double height = 0;
    for (const Line &line : lines)
        height += line.height;
    return int(std::ceil(height));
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
    double total = 0;
    for (const Line &line : lines)
        total += line.height;
    // Lines start on whole pixels, so that each baseline lies where its box has room for the
    // glyphs' ink.
    double y = 0;
    if (m_align & Qt::AlignVCenter)
        y = std::floor((height() - total) / 2);
    else if (m_align & Qt::AlignBottom)
        y = std::floor(height() - total);
    // The text runs in its own direction: an Arabic paragraph is written right to left and its
    // leading edge is the right one.
    const Qt::LayoutDirection direction = kit::directionOf(m_text);
    painter.setLayoutDirection(direction);
    const bool rtl = direction == Qt::RightToLeft;
    const Qt::Alignment horizontal = QStyle::visualAlignment(direction, m_align & Qt::AlignHorizontal_Mask);
    const QColor color = effectiveStyle().color;
    double top = 0;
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
        painter.drawText(QPointF(x, y + std::floor(top) + line.baseline), line.text);
        top += line.height;
    }
}
