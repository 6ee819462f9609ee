/*
 * Scales the design's lengths to the window's logical size from the build settings. Horizontal
 * lengths are scaled by window width ÷ 1280 and vertical ones by window height ÷ 676. Margins
 * scale each side the same way.
 */
#include "utils/size_utils.h"

#include <build_settings.h>

namespace {
// The widths and heights the design's lengths are measured against.
constexpr double kDesignWidth = 1280;
constexpr double kDesignHeight = 676;
constexpr double kWindowWidth = build_settings::kWindowWidth;
constexpr double kWindowHeight = build_settings::kWindowHeight;
} // namespace

const QSizeF &size()
{
    static const QSizeF logical(kWindowWidth, kWindowHeight);
    return logical;
}

double getHorizontalSize(double px) { return px * kWindowWidth / kDesignWidth; }

// With a window height of 720, a design height of 338 becomes 338 × 720 ÷ 676 = 360.
double getVerticalSize(double px) { return px * kWindowHeight / kDesignHeight; }

QMarginsF getMarginOrPadding(double left, double top, std::optional<double> right, std::optional<double> bottom)
{
    // An absent right or bottom becomes 0 before it is scaled.
    return {getHorizontalSize(left), getVerticalSize(top), getHorizontalSize(right.value_or(0)),
            getVerticalSize(bottom.value_or(0))};
}

QMarginsF getMargin(double left, double top, MarginSides sides)
{
    return getMarginOrPadding(left, top, sides.right, sides.bottom);
}
