/*
 * Builds box layouts from lists of entries, and provides a layout that stacks layers by edge
 * anchors. column, row, center and box all go through fill, which makes a box with no margins and
 * no spacing and adds each BoxItem in order. StackLayout keeps each item with its anchors and
 * positions it through place(). Its size is the least size that shows every layer together with
 * its anchor distances.
 */
#include "tk/views/layout.h"

#include <QVBoxLayout>

#include <algorithm>

namespace tk {

// ---- BoxItem

BoxItem BoxItem::gap(int length)
{
    BoxItem item(Kind::Gap);
    // Negative lengths are clamped to 0, so gap(-5) adds no space.
    item.m_length = std::max(0, length);
    return item;
}

BoxItem BoxItem::stretch(int factor)
{
    BoxItem item(Kind::Stretch);
    item.m_length = std::max(0, factor);
    return item;
}

BoxItem BoxItem::withStretch(int factor) const
{
    BoxItem item = *this;
    // Works on a copy, so the original entry stays usable; a negative factor becomes 0.
    item.m_stretch = std::max(0, factor);
    return item;
}

BoxItem BoxItem::withAlignment(Qt::Alignment alignment) const
{
    BoxItem item = *this;
    item.m_alignment = alignment;
    return item;
}

void BoxItem::addTo(QBoxLayout &box) const
{
    switch (m_kind) {
    case Kind::Widget:
        // A null widget or layout is skipped, so an entry may be left out by passing nullptr.
        if (m_widget)
            box.addWidget(m_widget, m_stretch, m_alignment);
        break;
    case Kind::Layout:
        if (m_layout) {
            box.addLayout(m_layout, m_stretch);
            // addLayout takes no alignment, so the alignment is set on the nested layout itself.
            if (m_alignment)
                m_layout->setAlignment(m_alignment);
        }
        break;
    case Kind::Gap:
        box.addSpacing(m_length);
        break;
    case Kind::Stretch:
        box.addStretch(m_length);
        break;
    }
}

// ---- boxes

namespace {

template <typename Box>
Box *fill(std::initializer_list<BoxItem> items)
{
    auto *box = new Box;
    // Zero margins and spacing make every distance come from an explicit gap.
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (const BoxItem &item : items)
        item.addTo(*box);
    return box;
}

} // namespace

QVBoxLayout *column(std::initializer_list<BoxItem> items) { return fill<QVBoxLayout>(items); }

QHBoxLayout *row(std::initializer_list<BoxItem> items) { return fill<QHBoxLayout>(items); }

QLayout *center(BoxItem item) { return column({item.withAlignment(Qt::AlignCenter)}); }

QWidget *box(QSize size, QWidget *child)
{
    auto *box = new QWidget;
    box->setFixedSize(size);
    // A zero-margin column makes the child fill the fixed size.
    if (child)
        box->setLayout(column({child}));
    return box;
}

// ---- StackLayout

StackLayout::StackLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

StackLayout::~StackLayout()
{
    // The layout owns its QLayoutItems; deleting a QWidgetItem does not delete its widget.
    for (const Entry &entry : m_items)
        delete entry.item;
}

void StackLayout::addLayer(const Layer &layer)
{
    if (!layer.widget)
        return;
    // Makes the widget a child of the layout's widget if the layout already has one.
    addChildWidget(layer.widget);
    m_items.push_back({new QWidgetItem(layer.widget), layer.anchors});
    invalidate();
}

Anchors StackLayout::anchorsAt(int index) const
{
    // An index out of range gives empty anchors, which place() treats as filling the area.
    return index >= 0 && index < count() ? m_items[size_t(index)].anchors : Anchors{};
}

void StackLayout::addItem(QLayoutItem *item)
{
    m_items.push_back({item, {}});
    invalidate();
}

QLayoutItem *StackLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)].item : nullptr;
}

QLayoutItem *StackLayout::takeAt(int index)
{
    // The removed item is not deleted; the caller owns it from then on.
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem *item = m_items[size_t(index)].item;
    m_items.erase(m_items.begin() + index);
    invalidate();
    return item;
}

QRect StackLayout::place(const QRect &area, const Anchors &anchors, QSize hint, QSize minimum, QSize maximum)
{
    if (anchors.isEmpty())
        return area;
    // Along one direction: the start and the length inside [origin, origin + extent).
    auto span = [](int origin, int extent, std::optional<int> lead, std::optional<int> trail, int own, int least,
                   int most) {
        // std::max(least, most) stops the upper bound from falling below the lower one, which
        // std::clamp does not allow.
        int length = std::clamp(own, least, std::max(least, most));
        // With both edges set, the length is the space between them, never negative: extent 200,
        // lead 15 and trail 25 give 160.
        if (lead && trail)
            length = std::max(0, extent - *lead - *trail);
        // With neither edge set, the item is centred: extent 200 and length 50 give a start of
        // origin + 75.
        int start = origin + (extent - length) / 2;
        if (lead)
            start = origin + *lead;
        else if (trail)
            start = origin + extent - *trail - length;
        return std::pair{start, length};
    };
    const auto [x, width] = span(area.x(), area.width(), anchors.left, anchors.right, hint.width(), minimum.width(),
                                 maximum.width());
    const auto [y, height] = span(area.y(), area.height(), anchors.top, anchors.bottom, hint.height(),
                                  minimum.height(), maximum.height());
    return QRect(x, y, width, height);
}

void StackLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    for (const Entry &entry : m_items) {
        QLayoutItem *item = entry.item;
        QSize hint = item->sizeHint();
        // A height-for-width item gets its height from the width it will actually have, unless top
        // and bottom anchors already fix the height.
        if (item->hasHeightForWidth() && !(entry.anchors.top && entry.anchors.bottom)) {
            const QRect across = place(area, entry.anchors, hint, item->minimumSize(), item->maximumSize());
            hint.setHeight(item->heightForWidth(across.width()));
        }
        item->setGeometry(place(area, entry.anchors, hint, item->minimumSize(), item->maximumSize()));
    }
    // Later layers lie above earlier ones, whatever order the widgets were made in.
    QWidget *host = parentWidget();
    if (!host)
        return;
    // Checks whether the host's child order already follows the layer order, so widgets are raised
    // only when it does not.
    int last = -1;
    bool ordered = true;
    for (const Entry &entry : m_items) {
        if (QWidget *w = entry.item->widget()) {
            const int index = int(host->children().indexOf(w));
            ordered = ordered && index > last;
            last = index;
        }
    }
    if (!ordered) {
        // Raising each widget in layer order leaves the last layer on top.
        for (const Entry &entry : m_items)
            if (QWidget *w = entry.item->widget())
                w->raise();
    }
}

QSize StackLayout::extent(bool minimum) const
{
    QSize result(0, 0);
    for (const Entry &entry : m_items) {
        const QLayoutItem *item = entry.item;
        // Empty items add nothing to the size.
        if (item->isEmpty())
            continue;
        const QSize own = minimum ? item->minimumSize() : item->sizeHint();
        const Anchors &a = entry.anchors;
        // Each layer needs its own size plus its anchor distances: a 40-wide button with right =
        // 15 needs 55. The result is the largest need in each direction.
        result = result.expandedTo(QSize(own.width() + a.left.value_or(0) + a.right.value_or(0),
                                         own.height() + a.top.value_or(0) + a.bottom.value_or(0)));
    }
    const QMargins m = contentsMargins();
    return result + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize StackLayout::sizeHint() const { return extent(false); }

QSize StackLayout::minimumSize() const { return extent(true); }

StackLayout *stack(std::initializer_list<Layer> layers)
{
    auto *layout = new StackLayout;
    for (const Layer &layer : layers)
        layout->addLayer(layer);
    return layout;
}

} // namespace tk
