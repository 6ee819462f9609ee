#include "widget/custom_filter_chip.h"

#include "utils/color_constant.h"
#include "widget/kit_context.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

namespace {
constexpr int kFirstGap = 15;
constexpr int kGap = 7;
constexpr int kLastGap = 10;
constexpr int kLabelPadding = 5;
constexpr int kChipPadding = 8; // between the chip's edge and its label's padding
constexpr double kChipRadius = 8;
constexpr int kScrollBarHeight = 6; // within the lower margin
} // namespace

// The chips, laid out and painted in one widget.
class CustomFilterChip::Row : public QWidget {
public:
    explicit Row(CustomFilterChip *owner) : QWidget(owner), m_owner(owner)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::PointingHandCursor);
    }

    void relayout()
    {
        m_texts.clear();
        m_rects.clear();
        const tk::TextStyle &style = kit::theme(this).textTheme.bodyMedium;
        const QFontMetricsF metrics(style.font());
        int x = 0;
        for (qsizetype i = 0; i < m_owner->m_labels.size(); ++i) {
            x += i == 0 ? kFirstGap : kGap;
            const QString text = kit::translate(this, m_owner->m_labels.at(i));
            const int width = int(std::ceil(metrics.horizontalAdvance(text))) + 2 * (kLabelPadding + kChipPadding);
            m_texts << text;
            m_rects << QRect(x, (kRowHeight - kChipHeight) / 2, width, kChipHeight);
            x += width;
        }
        if (!m_rects.isEmpty())
            x += kLastGap;
        setFixedSize(x, kRowHeight);
        update();
    }

    QList<QRect> rects() const { return m_rects; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const tk::TextStyle &style = kit::theme(this).textTheme.bodyMedium;
        painter.setFont(style.font());
        const QColor selected = m_owner->selectedColor();
        const QColor unselected = m_owner->unselectedColor();
        for (qsizetype i = 0; i < m_rects.size(); ++i) {
            const bool on = m_owner->m_selected.contains(m_owner->m_labels.at(i));
            const QRectF chip = QRectF(m_rects.at(i)).adjusted(0.5, 0.5, -0.5, -0.5);
            QPainterPath path;
            path.addRoundedRect(chip, kChipRadius, kChipRadius);
            painter.fillPath(path, on ? selected : unselected);
            if (!on) {
                painter.setPen(QPen(ColorConstant::lightGreyQuorvin(), 1));
                painter.drawPath(path);
            }
            painter.setPen(style.color.isValid() ? style.color : palette().color(QPalette::WindowText));
            painter.setLayoutDirection(kit::directionOf(m_texts.at(i)));
            painter.drawText(chip, Qt::AlignCenter | Qt::TextSingleLine, m_texts.at(i));
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        for (qsizetype i = 0; i < m_rects.size(); ++i)
            if (m_rects.at(i).contains(event->position().toPoint())) {
                m_owner->tapChip(m_owner->m_labels.at(i));
                return;
            }
    }

private:
    CustomFilterChip *m_owner;
    QStringList m_texts;
    QList<QRect> m_rects;
};

CustomFilterChip::CustomFilterChip(const QStringList &labels, const QStringList &selected, const QColor &color,
                                   std::function<void(const QString &)> onAdd,
                                   std::function<void(const QString &)> onRemove, QWidget *parent)
    : QScrollArea(parent), m_labels(labels), m_selected(selected), m_color(color), m_onAdd(std::move(onAdd)),
      m_onRemove(std::move(onRemove)), m_row(new Row(this)), m_scrollBar(new QScrollBar(Qt::Horizontal, this))
{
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
    connect(own, &QScrollBar::rangeChanged, this, [this, own](int minimum, int maximum) {
        m_scrollBar->setRange(minimum, maximum);
        m_scrollBar->setPageStep(own->pageStep());
        m_scrollBar->setSingleStep(own->singleStep());
        m_scrollBar->setVisible(maximum > minimum);
    });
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
    setAlignment(Qt::AlignCenter);
    setViewportMargins(0, kRowMargin, 0, kRowMargin);
    setFixedHeight(kRowHeight + 2 * kRowMargin);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWidget(m_row);
    m_row->relayout();
    kit::onThemeChanged(this, [this] { relayout(); });
}

void CustomFilterChip::setSelected(const QStringList &selected)
{
    m_selected = selected;
    m_row->update();
}

QColor CustomFilterChip::selectedColor() const
{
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
    if (!m_labels.contains(key))
        return;
    if (!m_selected.contains(key)) {
        if (m_onAdd) {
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
    relayout();
}

void CustomFilterChip::relayout()
{
    m_row->relayout();
}

void CustomFilterChip::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeScrollBar();
}

void CustomFilterChip::placeScrollBar()
{
    // In the middle of the lower margin, below the chips' 45.
    m_scrollBar->setGeometry(0, kRowMargin + kRowHeight + (kRowMargin - kScrollBarHeight) / 2, width(),
                             kScrollBarHeight);
    m_scrollBar->raise();
}
