#include "utils/size_utils.h"

#include <QGuiApplication>
#include <QScreen>

#include <build_settings.h>

namespace {
constexpr double kDesignWidth = 1280;
constexpr double kDesignHeight = 676;
constexpr double kWindowWidth = build_settings::kWindowWidth;
constexpr double kWindowHeight = build_settings::kWindowHeight;
} // namespace

const QSizeF &size()
{
    // The window has one fixed logical size; its physical size divided by the pixel ratio gives it back.
    static const QSizeF logical(kWindowWidth, kWindowHeight);
    return logical;
}

double getHorizontalSize(double px) { return px * kWindowWidth / kDesignWidth; }

double getVerticalSize(double px) { return px * kWindowHeight / kDesignHeight; }

QMarginsF getMarginOrPadding(double left, double top, std::optional<double> right, std::optional<double> bottom)
{
    return {getHorizontalSize(left), getVerticalSize(top), getHorizontalSize(right.value_or(0)),
            getVerticalSize(bottom.value_or(0))};
}

QMarginsF getMargin(double left, double top, MarginSides sides)
{
    return getMarginOrPadding(left, top, sides.right, sides.bottom);
}
