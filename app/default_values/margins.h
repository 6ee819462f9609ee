#pragma once

#include <QMarginsF>

// Default outer margins, scaled to the design surface.
class Margins {
public:
    static const QMarginsF &betweenTextButton();
    static const QMarginsF &iconStdFlagTextView();
};
