#pragma once

class QAbstractScrollArea;

namespace tk {

// The kinds of pointer devices that may drag a scrollable view. The shell allows all of them.
enum class DragDevice { Mouse = 0x1, Touch = 0x2, Stylus = 0x4, Trackpad = 0x8, Unknown = 0x10 };
constexpr int kAllDragDevices = 0x1f;

// Lets `area` be scrolled by dragging its content with the given device kinds: a press followed
// by a move past the platform's drag distance scrolls the view with the pointer (the widget under
// the press then gets no click), and the release flings it on, slowing down, on the tk::Clock,
// stopping at the view's ends. Wheel and trackpad scrolling keep working as before. Touch and
// stylus input that a view does not take itself reaches it as mouse events of that device.
// Editable text views are left alone: there a drag selects text. Calling it again adds kinds.
// Returns whether drag scrolling is on for `area` afterwards.
bool enableDragScrolling(QAbstractScrollArea *area, int devices = kAllDragDevices);
bool isDragScrollingEnabled(const QAbstractScrollArea *area);

} // namespace tk
