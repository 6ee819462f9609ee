#pragma once

#include <QString>

// The counter formatter of the event cards.
class NumberFormatter {
public:
    // The decimal pattern of "vi_VN" ("#,##0.###": "." groups by three, "," before at most three
    // fraction digits), with every "." then replaced by a blank: 1234567 gives "1 234 567",
    // 1234.5 gives "1 234,5". Not-a-number gives "NaN", infinity "∞".
    static QString format(double number);
};
