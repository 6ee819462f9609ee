/*
 * Styles a vertical scroll bar through one style sheet: a transparent 6-pixel track, a rounded
 * handle and no arrow buttons.
 */
#include "widget/thin_scroll_bar.h"

#include "utils/color_constant.h"

#include <QScrollBar>

namespace {
constexpr int kWidth = 6;
constexpr int kMinimumHandle = 40;
} // namespace

void styleThinScrollBar(QScrollBar *bar)
{
    // A radius of half the width (3 px) rounds the handle's ends fully; min-height keeps the
    // handle at least 40 px tall on long lists.
    bar->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: %1px; background: transparent; margin: 0; border: none; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: %3px; min-height: %4px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(kWidth)
            .arg(ColorConstant::lightGreyQuorvin().name())
            .arg(kWidth / 2)
            .arg(kMinimumHandle));
}
