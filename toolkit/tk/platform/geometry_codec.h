#pragma once

#include "tk/export.h"

#include <QCborMap>
#include <QCborValue>
#include <QRect>
#include <QSize>

#include <optional>

namespace tk::platform {

// Rectangles and sizes on the channels, in logical pixels: {x, y, width, height} and {width, height}.
TK_EXPORT QCborMap encodeRect(const QRect &rect);
TK_EXPORT QCborMap encodeSize(const QSize &size);
// std::nullopt unless every member is present and an integer.
TK_EXPORT std::optional<QRect> decodeRect(const QCborValue &value);
TK_EXPORT std::optional<QSize> decodeSize(const QCborValue &value);

} // namespace tk::platform
