#pragma once

#include <QMarginsF>
#include <QSizeF>

#include <optional>

// The window has a fixed logical size of 1280 × 720. Lengths of the design are scaled to it:
// horizontal ones by 1280 ÷ 1280 (they stay as given) and vertical ones by 720 ÷ 676, so a design
// height of 676 fills the window's 720. Each is a multiplication followed by a division, in double
// precision, in that order.

// The window's logical size (the build's window width and height); fixed, nothing is measured.
const QSizeF &size();

// px × window width ÷ 1280.
double getHorizontalSize(double px);
// px × window height ÷ 676.
double getVerticalSize(double px);

// Insets left, top, right, bottom; an absent right or bottom counts as 0.
QMarginsF getMarginOrPadding(double left, double top, std::optional<double> right = std::nullopt,
                             std::optional<double> bottom = std::nullopt);

struct MarginSides {
    std::optional<double> right;
    std::optional<double> bottom;
};
// The same with right and bottom named: getMargin(10, 12, {.right = {}, .bottom = 4}).
QMarginsF getMargin(double left, double top, MarginSides sides = {});
