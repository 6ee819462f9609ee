#pragma once

#include <tk/shell/rebuildable.h>

#include <QColor>
#include <QScrollArea>
#include <QStringList>

class QScrollBar;

#include <functional>

// A horizontally scrolling, centred row of filter chips, one per translation key of `labels`.
// A tap that selects a chip calls onAdd(key); a tap that deselects one calls onRemove(key) only
// while more than one key is selected, so the last selected chip stays. The row never changes
// `selected` itself: the caller updates its list and calls setSelected().
// When the chips are wider than the row, a scroll bar shows in the margin below them, so the
// chips keep their whole height.
class CustomFilterChip : public QScrollArea, public tk::Rebuildable {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 45;
    static constexpr int kRowMargin = 10;
    static constexpr int kChipHeight = 32;

    CustomFilterChip(const QStringList &labels, const QStringList &selected, const QColor &color,
                     std::function<void(const QString &)> onAdd, std::function<void(const QString &)> onRemove,
                     QWidget *parent = nullptr);

    void setSelected(const QStringList &selected);
    QStringList selected() const { return m_selected; }
    QStringList labels() const { return m_labels; }
    // The colour a selected chip has in the theme in force.
    QColor selectedColor() const;
    QColor unselectedColor() const;
    // The chips' places in the row, in the order of `labels` (row coordinates).
    QList<QRect> chipRects() const;
    // What a tap on the chip of `key` does.
    void tapChip(const QString &key);

    void rebuild() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Chip;
    class Row;
    void relayout();
    void placeScrollBar();

    QStringList m_labels;
    QStringList m_selected;
    QColor m_color;
    std::function<void(const QString &)> m_onAdd;
    std::function<void(const QString &)> m_onRemove;
    Row *m_row;
    QScrollBar *m_scrollBar; // in the lower margin; drives the area's own (hidden) bar
};
