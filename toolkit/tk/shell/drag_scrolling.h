#pragma once

class QAbstractScrollArea;

namespace tk {

// The kinds of pointer devices that may drag a scrollable view. The shell allows all of them.
enum class DragDevice { Mouse = 0x1, Touch = 0x2, Stylus = 0x4, Trackpad = 0x8, Unknown = 0x10 };
constexpr int kAllDragDevices = 0x1f;

// Lets `area` be scrolled by dragging its content (press, move, release), kinetically and without
// overscroll, for the given device kinds; wheel and trackpad scrolling keep working as before.
// Touch, stylus and unknown pointers reach a view as synthesised mouse drags when the view does
// not take them itself, so one mouse-drag gesture serves every kind. Editable text views are left
// alone, where a drag selects text. Calling it again for the same view does nothing more.
// Returns whether drag scrolling is on for `area` afterwards.
bool enableDragScrolling(QAbstractScrollArea *area, int devices = kAllDragDevices);
bool isDragScrollingEnabled(const QAbstractScrollArea *area);

} // namespace tk
