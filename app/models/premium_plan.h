#pragma once

#include <QColor>
#include <QString>

// One plan badge: an icon name drawn through CustomIcon at iconSize × iconSize in color.
struct PremiumPlan {
    QColor color;
    QString icon;
    double iconSize = 25;
};
