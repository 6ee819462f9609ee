#pragma once

#include <QEvent>
#include <QPointF>

class QAbstractScrollArea;

namespace tk {

// The kinds of pointer devices that may drag a scrollable view. The shell allows all of them.
enum class DragDevice { Mouse = 0x1, Touch = 0x2, Stylus = 0x4, Trackpad = 0x8, Unknown = 0x10 };
constexpr int kAllDragDevices = 0x1f;

// Lets `area` be scrolled by dragging its content with the given device kinds: a press followed
// by a move past the platform's drag distance scrolls the view with the pointer (the widget under
// the press then gets no click), and the release flings it on, slowing down, on the tk::Clock,
// stopping at the view's ends. Where such views are nested, a drag goes to the innermost one
// that can scroll along the drag's main direction (a vertical list inside a horizontal page view
// takes vertical drags and leaves sideways ones to the page view). Wheel and trackpad scrolling keep working as before. Touch and
// stylus input that a view does not take itself reaches it as mouse events of that device.
// Editable text views are left alone: there a drag selects text. Calling it again adds kinds.
// Returns whether drag scrolling is on for `area` afterwards.
bool enableDragScrolling(QAbstractScrollArea *area, int devices = kAllDragDevices);
bool isDragScrollingEnabled(const QAbstractScrollArea *area);

// Sent to a drag-scrollable view when a drag of its content starts and when it ends. The end
// arrives ignored; a view that comes to rest by itself (a page view snapping to a page) accepts
// it and then gets no fling.
class DragScrollEvent final : public QEvent {
public:
    enum Phase { Started, Finished };

    DragScrollEvent(Phase phase, QPointF velocity);
    static QEvent::Type eventType();

    Phase phase() const { return m_phase; }
    // Of the pointer at the end of the drag, in pixels per millisecond (zero when it had stopped
    // before the release); the content moves with the pointer, against the scroll values.
    QPointF velocity() const { return m_velocity; }

private:
    Phase m_phase;
    QPointF m_velocity;
};

} // namespace tk
