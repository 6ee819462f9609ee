#pragma once

#include "tk/export.h"

#include "tk/theme_data.h"

namespace tk {

// The theme `t` of the way from `a` to `b` (0 gives a, 1 gives b): colours and sizes are
// interpolated, everything else switches to b's value at the half-way point.
TK_EXPORT ThemeData blendThemes(const ThemeData &a, const ThemeData &b, double t);

} // namespace tk
