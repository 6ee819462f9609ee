#pragma once

#include "tk/export.h"

#include <QAbstractScrollArea>
#include <QMargins>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

namespace tk {

// The scrolling model that the page view, the carousel, the lazy list and the lazy grid share: a
// scroll area over content laid out in slots, of which only those that meet the viewport (plus a
// margin) exist as widgets. The scroll bars' values are the scroll offset; scrolling by wheel,
// trackpad, scroll bar, keyboard or dragging (tk::enableDragScrolling, on from the start) moves
// the same offset. Widgets come from a builder (index → new widget, which the view takes over) and
// are children of the viewport; a widget that leaves the view is hidden and deleted (later, so
// that one leaving while it handles an event is safe) or, with a rebinder, kept for reuse.
//
// A subclass describes the geometry (content size and slot rectangles for a viewport size) and
// may map slots to indices (a wrapping page view shows each page in many slots). The view
// schedules no timer and paints nothing of its own (but the background colour it may be given): at
// rest it costs nothing.
class TK_EXPORT LazyScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(int index)>;
    // Makes a widget that another index left show `index`.
    using Rebinder = std::function<void(QWidget *widget, int index)>;

    explicit LazyScrollView(QWidget *parent = nullptr);
    ~LazyScrollView() override;

    int itemCount() const { return m_count; }
    // Items from `count` on go; the others stay as they are (reloadVisible() builds them again).
    virtual void setItemCount(int count);
    // index → a new widget, which the view takes over. Builds the items in view again.
    void setBuilder(Builder builder);
    // With a rebinder, widgets that leave the view are kept hidden and given to later indices
    // instead of being deleted; without one (the default) they are deleted.
    void setReuse(Rebinder rebind);
    // Builds again every item that exists (a rebinder, when set, rebinds them in place).
    void reloadVisible();
    // Builds item `index` again if it exists.
    void rebuild(int index);
    // The widget of item `index`, or null when it is not in view (or its builder gave none).
    QWidget *itemWidget(int index) const;
    // The items that exist now (without the widgets kept for reuse).
    int builtCount() const;
    std::vector<int> builtIndexes() const;

    // How far beyond the viewport (above and below, or before and after) items are built.
    int cacheExtent() const { return m_cacheExtent; }
    void setCacheExtent(int pixels);

    // Space around the items inside the scrolled content.
    QMargins padding() const { return m_padding; }
    void setPadding(QMargins padding);

    // Over a plain background: the viewport fills itself with `color`, and scrolling then shifts
    // the pixels drawn already and paints only what comes into view. An invalid colour (the
    // default) leaves the viewport transparent, and every step paints the view again.
    void setBackgroundColor(const QColor &color);

protected:
    // ---- geometry, described by the subclass for a given viewport size
    virtual int slotCount() const { return m_count; }
    virtual int indexOfSlot(int slot) const { return slot; }
    virtual QSize contentSize(QSize viewport) const = 0;
    virtual QRect slotRect(int slot, QSize viewport) const = 0;
    // The slots whose rectangles may meet `area` (content coordinates), as [first, last).
    virtual std::pair<int, int> slotsMeeting(const QRect &area, QSize viewport) const = 0;
    // The offset to keep when the geometry changes (a resize, a new count); the default keeps
    // the pixel offset.
    virtual QPoint offsetForRelayout(QSize viewport) const;
    // After every layout pass (scrolling, a resize, new items).
    virtual void laidOut() {}

    // The geometry changed: new scroll ranges, then the items in view.
    void relayout();
    // The scroll offset (the scroll bars' values).
    QPoint offset() const;
    void setOffset(QPoint offset);
    // Renumbers the existing widgets' slots by `delta` (a wrapping page view moving back to its
    // middle without building anything again).
    void shiftSlots(int delta);
    // Deletes every widget (and the ones kept for reuse).
    void clearItems();
    // How the vertical scroll bar shows; AsNeeded is decided from the width without the bar, so
    // that a bar that narrows the content never switches itself off and on.
    void setVerticalBarPolicy(Qt::ScrollBarPolicy policy);
    Qt::ScrollBarPolicy verticalBarPolicy() const { return m_verticalPolicy; }
    // Over the content, the vertical bar lies on the viewport's trailing edge, as overlay scroll
    // bars do, instead of beside it: the viewport keeps the whole width with or without the bar,
    // so the content is laid out the same either way and the bar covers the strip under it. (It
    // takes the viewport margin on that side; Qt then repaints the view at each scroll step
    // instead of shifting its pixels.) Off by default.
    void setVerticalBarOverContent(bool over);
    bool verticalBarOverContent() const { return m_barOverContent; }

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Item {
        QPointer<QWidget> widget;
    };

    void applyBarPolicy();
    // The viewport's size without the vertical bar beside it.
    QSize fullViewportSize() const;
    void layoutItems();
    QWidget *obtain(int slot);
    void release(QWidget *widget);
    void rebuildSlot(int slot, Item &item);

    Builder m_builder;
    Rebinder m_rebind;
    std::map<int, Item> m_items; // by slot
    std::vector<QPointer<QWidget>> m_pool;
    int m_count = 0;
    int m_cacheExtent = 0;
    QMargins m_padding;
    Qt::ScrollBarPolicy m_verticalPolicy = Qt::ScrollBarAlwaysOff;
    bool m_barOverContent = false;
    // The viewport margin given up on the bar's side: the bar's width while it lies over the content.
    QMargins m_barOverlap;
    bool m_settingRanges = false;
    bool m_inResize = false;
    bool m_placingOffset = false;
    bool m_relayoutAgain = false;
    bool m_layingOut = false;
    bool m_layoutAgain = false;
};

} // namespace tk
