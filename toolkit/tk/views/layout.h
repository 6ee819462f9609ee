#pragma once

// Small declarative helpers over QBoxLayout, so that a screen's construction reads like its
// description, top to bottom:
//
//   setLayout(tk::column({
//       tk::stretch(),
//       tk::centered(logo),
//       tk::gap(50),
//       tk::aligned(text, Qt::AlignHCenter),
//       tk::centered(button),
//       tk::stretch(),
//   }));
//
//   auto *card = tk::stack({
//       background,                                  // fills the stack
//       tk::layer(closeButton, {.top = 15, .right = 15}),
//       tk::layer(badge, {.left = 20, .bottom = 10}),
//   });
//
// The layouts have no margins and no spacing of their own: every distance is a gap. The helpers
// only build layouts; screens stay plain QWidget subclasses that install the result with
// QWidget::setLayout (which adopts every widget inside, nested layouts included). Widgets are
// taken as they are: give them fixed sizes where the design fixes them (tk::box helps).

#include <QBoxLayout>
#include <QLayout>
#include <QWidget>

#include <initializer_list>
#include <optional>
#include <vector>

namespace tk {

// One entry of a column or a row: a widget, a nested layout, a fixed gap or a stretch, with its
// stretch factor and its alignment inside the box. Widgets and layouts convert implicitly.
class BoxItem {
public:
    BoxItem(QWidget *widget) : m_kind(Kind::Widget), m_widget(widget) {}
    BoxItem(QLayout *layout) : m_kind(Kind::Layout), m_layout(layout) {}

    static BoxItem gap(int length);
    static BoxItem stretch(int factor);

    // The same entry with a stretch factor (its share of the space left over).
    BoxItem withStretch(int factor) const;
    // The same entry aligned inside its cell: it keeps its own size (its size hint within its
    // limits) and is placed as `alignment` says instead of filling the cell.
    BoxItem withAlignment(Qt::Alignment alignment) const;

    // Adds the entry to `box`.
    void addTo(QBoxLayout &box) const;

private:
    enum class Kind { Widget, Layout, Gap, Stretch };
    explicit BoxItem(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    QWidget *m_widget = nullptr;
    QLayout *m_layout = nullptr;
    int m_length = 0;  // gap length, or stretch factor
    int m_stretch = 0; // stretch factor of a widget or layout
    Qt::Alignment m_alignment;
};

// Entries from top to bottom, and from the leading edge to the trailing one.
QVBoxLayout *column(std::initializer_list<BoxItem> items);
QHBoxLayout *row(std::initializer_list<BoxItem> items);

// A fixed empty length along the box (a column's gap is vertical, a row's horizontal).
inline BoxItem gap(int length) { return BoxItem::gap(length); }
// Empty space that takes its share (`factor`) of what is left over.
inline BoxItem stretch(int factor = 1) { return BoxItem::stretch(factor); }
// `item` taking its share (`factor`) of what is left over, like a stretch.
inline BoxItem expanded(BoxItem item, int factor = 1) { return item.withStretch(factor); }
// `item` at its own size, placed in its cell as `alignment` says.
inline BoxItem aligned(BoxItem item, Qt::Alignment alignment) { return item.withAlignment(alignment); }
// `item` at its own size in the middle of its cell (across a column: centred horizontally).
inline BoxItem centered(BoxItem item) { return item.withAlignment(Qt::AlignCenter); }

// A layout that shows `item` at its own size in the middle of the whole area it is given (both
// directions), e.g. `setLayout(tk::center(logo))`.
QLayout *center(BoxItem item);

// A box of a fixed size: `child` fills it; without a child it is empty space of that size.
QWidget *box(QSize size, QWidget *child = nullptr);

// Where a layer of a stack sits, in distances from the stack's edges. A layer with both opposite
// edges given spans between them; with one edge it keeps its own size on that side; with neither
// it keeps its own size and is centred along that direction. A layer with no edge at all fills
// the whole stack.
struct Anchors {
    // Each defaults to none, so that designated initializers may name only the edges they set.
    std::optional<int> left = {};
    std::optional<int> top = {};
    std::optional<int> right = {};
    std::optional<int> bottom = {};

    bool isEmpty() const { return !left && !top && !right && !bottom; }
};

// One child of a stack. A widget converts implicitly: it fills the stack.
struct Layer {
    Layer(QWidget *w) : widget(w) {}
    Layer(QWidget *w, Anchors a) : widget(w), anchors(a) {}

    QWidget *widget;
    Anchors anchors;
};
inline Layer layer(QWidget *widget, Anchors anchors) { return Layer(widget, anchors); }

// Children placed over one another: the first one at the bottom, each later one above it, each
// placed by its anchors. Its size hint is the least size that shows every layer whole.
class StackLayout : public QLayout {
    Q_OBJECT
public:
    explicit StackLayout(QWidget *parent = nullptr);
    ~StackLayout() override;

    // Adds a layer on top of the others.
    void addLayer(const Layer &layer);
    Anchors anchorsAt(int index) const;

    // The rectangle a child of size hint `hint` (and the given limits) takes in `area`.
    static QRect place(const QRect &area, const Anchors &anchors, QSize hint, QSize minimum, QSize maximum);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }

private:
    struct Entry {
        QLayoutItem *item;
        Anchors anchors;
    };
    QSize extent(bool minimum) const;
    std::vector<Entry> m_items;
};

StackLayout *stack(std::initializer_list<Layer> layers);

} // namespace tk
