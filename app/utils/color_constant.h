#pragma once

#include <QColor>
#include <QString>

#include <stdexcept>

// The console's named colours. Each is built from its text at its first read and kept.
class ColorConstant {
public:
    // "#rrggbb", "rrggbb", "#aarrggbb" or "aarrggbb", digits in either case. Six digits are opaque.
    // Throws std::invalid_argument when the digits are not hexadecimal.
    static QColor fromHex(const QString &text);

    static const QColor &greenQuorvin();
    static const QColor &goldQuorvin();
    static const QColor &lightGreyQuorvin();
    static const QColor &darkGreenQuorvin();
    static const QColor &greyQuorvin();
    static const QColor &redQuorvin();
    static const QColor &whiteA700();
    static const QColor &selectGoldQuorvin();
    static const QColor &blackLightQuorvin();
    static const QColor &chipGoldQuorvin();
    static const QColor &lighGoldQuorvin();
    static const QColor &backgroundGreyQuorvin();
    static const QColor &lightGreenQuorvin();
    static const QColor &purpleQuorvin();
};
