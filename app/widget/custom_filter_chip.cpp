/*
 * Shows a horizontally scrolling, centred row of tappable filter chips. The scroll area holds one
 * Row widget, which creates a Chip widget for each label key and places it at a fixed position.
 * Each chip checks the owner's selected list every time it paints. A tap calls tapChip, which only
 * reports to onAdd or onRemove; the selection changes only when the caller passes a new list to
 * setSelected, which repaints the chips. The area's own scroll bar stays hidden, and a separate
 * thin bar in the lower margin mirrors its range and value.
 */
#include "widget/custom_filter_chip.h"

#include "theme/app_fonts.h"
#include "utils/color_constant.h"
#include "widget/kit_context.h"

#include <tk/views/pressable.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

namespace {
// Row width from these gaps: for two chips 60 and 80 wide, x = 15 + 60 + 7 + 80 + 10 = 172.
constexpr int kFirstGap = 15;
constexpr int kGap = 7;
constexpr int kLastGap = 10;
constexpr int kLabelPadding = 5;
constexpr int kChipPadding = 8; // between the chip's edge and its label's padding
constexpr double kChipRadius = 8;
constexpr int kScrollBarHeight = 6; // within the lower margin
} // namespace

// One chip: its label centred on a rounded face, selected or not; a tap on it goes to the row's
// owner (tk::Pressable's rules; the chips answer the mouse, not the keyboard focus).
class CustomFilterChip::Chip : public tk::Pressable {
public:
    // The key is the untranslated label; selection and taps compare keys, while m_text holds the
    // translated text that is drawn.
    Chip(CustomFilterChip *owner, QString key, QWidget *parent) : tk::Pressable(parent), m_owner(owner), m_key(std::move(key))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // A tap sends only the key to the owner; the chip never changes its own state.
        connect(this, &tk::Pressable::clicked, this, [this] { m_owner->tapChip(m_key); });
    }

    void setText(const QString &text) { m_text = text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const tk::TextStyle &style = kit::theme(this).textTheme.bodyMedium;
        painter.setFont(style.font());
        // The selection is read at paint time, so a change of selection needs only a repaint, not
        // a new layout.
        const bool on = m_owner->m_selected.contains(m_key);
        // Insetting by half a pixel keeps the antialiased one-pixel outline inside the widget's
        // bounds.
        const QRectF chip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(chip, kChipRadius, kChipRadius);
        painter.fillPath(path, on ? m_owner->selectedColor() : m_owner->unselectedColor());
        if (!on) {
            painter.setPen(QPen(ColorConstant::lightGreyQuorvin(), 1));
            painter.drawPath(path);
        }
        painter.setPen(style.color.isValid() ? style.color : palette().color(QPalette::WindowText));
        // The direction comes from the label text, so a right-to-left label is laid out in its own
        // direction.
        painter.setLayoutDirection(kit::directionOf(m_text));
        painter.drawText(chip, Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    CustomFilterChip *m_owner;
    QString m_key;
    QString m_text;
};

// The chips side by side, laid out in one widget.
class CustomFilterChip::Row : public QWidget {
public:
    explicit Row(CustomFilterChip *owner) : QWidget(owner), m_owner(owner)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

    void relayout()
    {
        const tk::TextStyle &style = kit::theme(this).textTheme.bodyMedium;
        const QFontMetricsF metrics(style.font());
        // Every chip is deleted and created again, so a pointer to an earlier chip is invalid
        // after a relayout.
        qDeleteAll(m_chips);
        m_chips.clear();
        m_rects.clear();
        int x = 0;
        for (qsizetype i = 0; i < m_owner->m_labels.size(); ++i) {
            x += i == 0 ? kFirstGap : kGap;
            const QString text = kit::translate(this, m_owner->m_labels.at(i));
            // For example, a text advance of 40.3 rounds up to 41, plus 2 × (5 + 8) = 26, giving a
            // width of 67.
            const int width = int(std::ceil(metrics.horizontalAdvance(text))) + 2 * (kLabelPadding + kChipPadding);
            // Chips are centred vertically in the row: (45 − 32) / 2 = 6 from the top.
            const QRect rect(x, (kRowHeight - kChipHeight) / 2, width, kChipHeight);
            auto *chip = new Chip(m_owner, m_owner->m_labels.at(i), this);
            chip->setText(text);
            chip->setGeometry(rect);
            chip->show();
            m_chips << chip;
            m_rects << rect;
            x += width;
        }
        // The trailing gap is added only when there is at least one chip; with no labels the row
        // is 0 wide.
        if (!m_rects.isEmpty())
            x += kLastGap;
        // The fixed width sets the scroll range: the range is the row's width beyond the
        // viewport's.
        setFixedSize(x, kRowHeight);
        update();
    }

    QList<QRect> rects() const { return m_rects; }
    void updateChips()
    {
        for (Chip *chip : std::as_const(m_chips))
            chip->update();
    }

private:
    CustomFilterChip *m_owner;
    QList<Chip *> m_chips;
    QList<QRect> m_rects;
};

CustomFilterChip::CustomFilterChip(const QStringList &labels, const QStringList &selected, const QColor &color,
                                   std::function<void(const QString &)> onAdd,
                                   std::function<void(const QString &)> onRemove, QWidget *parent)
    : QScrollArea(parent), m_labels(labels), m_selected(selected), m_color(color), m_onAdd(std::move(onAdd)),
      m_onRemove(std::move(onRemove)), m_row(new Row(this)), m_scrollBar(new QScrollBar(Qt::Horizontal, this))
{
    AppFonts::ensureLoaded(); // its text is set in Lato
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    // The row lies on the page's own background.
    QPalette clear = palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setAutoFillBackground(false);
    viewport()->setPalette(clear);
    viewport()->setAutoFillBackground(false);
    // The area's own bar would take its room from the chips: it stays hidden and keeps only its
    // range and value, which the bar in the lower margin shows and moves.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar *own = horizontalScrollBar();
    // The visible bar copies the range and steps, and shows only while the row is wider than the
    // viewport.
    connect(own, &QScrollBar::rangeChanged, this, [this, own](int minimum, int maximum) {
        m_scrollBar->setRange(minimum, maximum);
        m_scrollBar->setPageStep(own->pageStep());
        m_scrollBar->setSingleStep(own->singleStep());
        m_scrollBar->setVisible(maximum > minimum);
    });
    // Values are synced in both directions; a slider emits valueChanged only when its value
    // actually changes, so the two connections do not loop.
    connect(own, &QScrollBar::valueChanged, m_scrollBar, &QScrollBar::setValue);
    connect(m_scrollBar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    // A thin thumb without arrows, the chips' outline colour, on the page's background.
    m_scrollBar->setStyleSheet(QStringLiteral("QScrollBar:horizontal { height: %1px; background: transparent; border: none; }"
                                              "QScrollBar::handle:horizontal { background: %2; border-radius: %3px;"
                                              " min-width: 24px; }"
                                              "QScrollBar::add-line, QScrollBar::sub-line { width: 0; border: none; }"
                                              "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                                   .arg(kScrollBarHeight)
                                   .arg(ColorConstant::lightGreyQuorvin().name())
                                   .arg(kScrollBarHeight / 2));
    m_scrollBar->hide();
    // A row narrower than the viewport sits in the middle.
    setAlignment(Qt::AlignCenter);
    setViewportMargins(0, kRowMargin, 0, kRowMargin);
    // The height is 45 + 2 × 10 = 65: the row plus a 10-pixel margin above and below.
    setFixedHeight(kRowHeight + 2 * kRowMargin);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWidget(m_row);
    m_row->relayout();
    kit::onThemeChanged(this, [this] { relayout(); });
}

void CustomFilterChip::setSelected(const QStringList &selected)
{
    // No callback runs here; the chips only repaint.
    m_selected = selected;
    m_row->updateChips();
}

QColor CustomFilterChip::selectedColor() const
{
    // In the dark theme, the chip-gold colour is replaced by the brighter gold; any other colour
    // is used as given.
    if (kit::isDark(this) && m_color == ColorConstant::chipGoldQuorvin())
        return ColorConstant::goldQuorvin();
    return m_color;
}

QColor CustomFilterChip::unselectedColor() const
{
    return kit::isDark(this) ? ColorConstant::blackLightQuorvin() : ColorConstant::whiteA700();
}

QList<QRect> CustomFilterChip::chipRects() const
{
    return m_row->rects();
}

void CustomFilterChip::tapChip(const QString &key)
{
    // A key that is not among the labels is ignored.
    if (!m_labels.contains(key))
        return;
    if (!m_selected.contains(key)) {
        if (m_onAdd) {
            // The call goes through a local copy, so the function being called stays alive even if
            // it replaces the callbacks or destroys this widget.
            auto add = m_onAdd;
            add(key);
        }
    } else if (m_selected.size() > 1 && m_onRemove) {
        auto remove = m_onRemove;
        remove(key);
    }
}

void CustomFilterChip::rebuild()
{
    // Rebuilding retranslates the labels and recreates the chips, the same as a theme change.
    relayout();
}

void CustomFilterChip::relayout()
{
    m_row->relayout();
}

void CustomFilterChip::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The bar is positioned by hand, so it must be placed again whenever the widget's width
    // changes.
    placeScrollBar();
}

void CustomFilterChip::placeScrollBar()
{
    // In the middle of the lower margin, below the chips' 45.
    m_scrollBar->setGeometry(0, kRowMargin + kRowHeight + (kRowMargin - kScrollBarHeight) / 2, width(),
                             kScrollBarHeight);
    // Raised so that the viewport, a sibling widget, does not cover it.
    m_scrollBar->raise();
}
