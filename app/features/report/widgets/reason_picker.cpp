#include "features/report/widgets/reason_picker.h"

#include "features/report/widgets/scrolling_form.h"
#include "utils/color_constant.h"
#include "widget/icon_glyph.h"
#include "widget/kit_context.h"

#include <tk/shell/shell.h>
#include <tk/views/layout.h>

#include <QListWidget>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <functional>
#include <utility>

namespace {

constexpr char32_t kCloseGlyph = 0xF00D;
// The row under the pointer and the current row (keyboard) are tinted with the accent.
constexpr double kHoverTint = 0.10;
constexpr double kCurrentTint = 0.22;

// The close glyph as a tap target.
class CloseGlyph : public IconGlyph {
public:
    CloseGlyph(std::function<void()> onTap)
        : IconGlyph(kCloseGlyph, ReasonPicker::kCloseSize, ColorConstant::goldQuorvin()), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { m_pressed = event->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool tap = std::exchange(m_pressed, false) && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint());
        if (tap && m_onTap) {
            auto action = m_onTap;
            action();
        }
    }

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

// A list row: its text in the theme's titleSmall, 16 in from the sides, on a tint when hovered
// or current.
class ReasonRow : public QStyledItemDelegate {
public:
    explicit ReasonRow(QWidget *view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), ReasonPicker::kRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const bool current = (option.state & QStyle::State_HasFocus) || (option.state & QStyle::State_Selected);
        const bool hovered = option.state & QStyle::State_MouseOver;
        if (current || hovered) {
            QColor tint = ColorConstant::goldQuorvin();
            tint.setAlphaF(float(current ? kCurrentTint : kHoverTint));
            painter->fillRect(option.rect, tint);
        }
        const tk::TextStyle &style = kit::theme(m_view).textTheme.titleSmall;
        painter->setFont(style.font());
        painter->setPen(style.color);
        const QRect text = option.rect.adjusted(ReasonPicker::kRowPadding, 0, -ReasonPicker::kRowPadding, 0);
        const QString shown = painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width());
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, shown);
        painter->restore();
    }

private:
    QWidget *m_view;
};

} // namespace

ReasonPicker::ReasonPicker(QStringList reasons, QWidget *parent)
    : QWidget(parent), _reasons(std::move(reasons)), _list(new QListWidget)
{
    setObjectName(QStringLiteral("reasonPicker"));
    auto *close = new CloseGlyph([this] { _close(); });
    close->setObjectName(kCloseName);

    _list->setObjectName(kListName);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setUniformItemSizes(true);
    _list->setMouseTracking(true);
    _list->viewport()->setAttribute(Qt::WA_Hover);
    _list->viewport()->setAutoFillBackground(false);
    _list->setItemDelegate(new ReasonRow(_list));
    useThinScrollBar(_list);
    _list->setFixedSize(kBox.width(), kListHeight);
    for (int i = 0; i < _reasons.size(); ++i)
        _list->addItem(QString());
    connect(_list, &QListWidget::clicked, this, [this](const QModelIndex &index) { _answer(index.row()); });
    connect(_list, &QListWidget::activated, this, [this](const QModelIndex &index) { _answer(index.row()); });

    auto *box = new QWidget;
    box->setFixedSize(kBox);
    box->setLayout(tk::column({
        tk::gap(kGapAbove),
        tk::row({tk::stretch(), close}),
        tk::gap(kGapBelowClose),
        _list,
        tk::stretch(),
    }));
    auto *content = tk::row({tk::gap(kSideInset), box, tk::gap(kSideInset)});
    setLayout(content);
    rebuild();
}

void ReasonPicker::rebuild()
{
    for (int i = 0; i < _reasons.size(); ++i)
        _list->item(i)->setText(kit::translate(this, _reasons.at(i)));
}

void ReasonPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The dialog's page takes the focus as it opens; the list has it from the next turn on, so
    // that the arrows and Enter choose at once.
    QMetaObject::invokeMethod(
        _list, [list = QPointer<QListWidget>(_list)] {
            if (list && list->isVisible())
                list->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void ReasonPicker::_answer(int row)
{
    QListWidgetItem *item = _list->item(row);
    tk::Shell *shell = tk::Shell::of(this);
    if (item && shell && shell->currentWidget() == this)
        shell->pop(QVariant(item->text()));
}

void ReasonPicker::_close()
{
    if (tk::Shell *shell = tk::Shell::of(this); shell && shell->currentWidget() == this)
        shell->pop();
}
