#pragma once

#include <QMarginsF>

// Default inner paddings, scaled to the design surface.
class Paddings {
public:
    static const QMarginsF &betweenTextButton();
    static const QMarginsF &screenStdDimensions();
};
