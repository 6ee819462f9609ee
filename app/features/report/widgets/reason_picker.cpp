#include "features/report/widgets/reason_picker.h"

#include "features/report/widgets/scrolling_form.h"
#include "utils/color_constant.h"
#include "widget/kit_context.h"
#include "widget/tap_icon.h"

#include <tk/shell/shell.h>
#include <tk/views/layout.h>

#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr char32_t kCloseGlyph = 0xF00D;
// The row under the pointer and the current row (keyboard) are tinted with the accent.
constexpr double kHoverTint = 0.10;
constexpr double kCurrentTint = 0.22;

// A list row: its text in the theme's titleSmall, 16 in from the sides, on a tint when hovered
// or current. A reason too long for one line wraps and its row grows (a row is never lower than
// a dense one), so that every reason can be read whole.
class ReasonRow : public QStyledItemDelegate {
public:
    explicit ReasonRow(QListWidget *view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int width = m_view->viewport()->width();
        const QFontMetrics metrics(kit::theme(m_view).textTheme.titleSmall.font());
        const QRect text = metrics.boundingRect(QRect(0, 0, std::max(1, width - 2 * ReasonPicker::kRowPadding), 1 << 20),
                                                Qt::TextWordWrap, index.data().toString());
        const int padding = ReasonPicker::kRowHeight - metrics.height();
        return {width, std::max(ReasonPicker::kRowHeight, text.height() + padding)};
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
        const QString reason = index.data().toString();
        painter->setFont(style.font());
        painter->setPen(style.color);
        // In the reason's own direction: an Arabic reason starts at the right.
        painter->setLayoutDirection(kit::directionOf(reason));
        const QRect text = option.rect.adjusted(ReasonPicker::kRowPadding, 0, -ReasonPicker::kRowPadding, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextWordWrap, reason);
        painter->restore();
    }

private:
    QListWidget *m_view;
};

} // namespace

ReasonPicker::ReasonPicker(QStringList reasons, QWidget *parent)
    : QWidget(parent), _reasons(std::move(reasons)), _list(new QListWidget)
{
    setObjectName(QStringLiteral("reasonPicker"));
    auto *close = new TapIcon(kCloseGlyph, ReasonPicker::kCloseSize, ColorConstant::goldQuorvin(), [this] { _close(); });
    // Escape closes the picker too.
    close->leaveTabOrder();
    close->setObjectName(kCloseName);

    _list->setObjectName(kListName);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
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
    _list->installEventFilter(this);
    // The arrows and Enter choose as soon as the picker is open.
    setFocusProxy(_list);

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

bool ReasonPicker::eventFilter(QObject *watched, QEvent *event)
{
    // The Enter held down on the field that opened the picker chooses nothing.
    if (watched == _list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->isAutoRepeat())
            return true;
    }
    return QWidget::eventFilter(watched, event);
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
