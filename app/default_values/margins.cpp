/*
 * Builds each default margin once, on the first call, and returns that same cached value on every
 * later call.
 */
#include "default_values/margins.h"

#include "utils/size_utils.h"

const QMarginsF &Margins::betweenTextButton()
{
    static const QMarginsF value = getMargin(1, 24);
    return value;
}

const QMarginsF &Margins::iconStdFlagTextView()
{
    static const QMarginsF value = getMargin(12, 12, {.right = 12, .bottom = 12});
    return value;
}
