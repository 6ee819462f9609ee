/*
 * Builds each default padding once, on the first call, from four side values, and returns that
 * same cached value on every later call.
 */
#include "default_values/paddings.h"

#include "utils/size_utils.h"

const QMarginsF &Paddings::betweenTextButton()
{
    static const QMarginsF value = getMarginOrPadding(15, 15, 15, 15);
    return value;
}

const QMarginsF &Paddings::screenStdDimensions()
{
    static const QMarginsF value = getMarginOrPadding(23, 10, 23, 10);
    return value;
}
