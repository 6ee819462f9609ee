#pragma once

#include "tk/export.h"

namespace tk {

// Widgets whose texts come from the translations implement this. When the shell's locale changes
// it calls rebuild() on every Rebuildable widget it holds (every route's screen and the widgets
// inside it, open dialogs, the floating messages and the overlay's content), parents before their
// children. The widgets stay the same objects, so whatever state a screen keeps (timers, fields,
// selections, its route argument) survives a locale switch; rebuild() only looks its texts up
// again. Widgets that a parent's rebuild() creates anew are not called again in that pass.
class TK_EXPORT Rebuildable {
public:
    virtual ~Rebuildable() = default;
    virtual void rebuild() = 0;
};

} // namespace tk
