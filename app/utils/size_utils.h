#pragma once

#include <QMarginsF>
#include <QSizeF>

#include <optional>

// Lengths are designed on a 1280 × 720 surface, the window's fixed size.

// The window's logical size, worked out at the first read and kept.
const QSizeF &size();

double getHorizontalSize(double px);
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
