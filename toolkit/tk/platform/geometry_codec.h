#pragma once

#include <QCborMap>
#include <QCborValue>
#include <QRect>
#include <QSize>

#include <optional>

namespace tk::platform {

// Rectangles and sizes on the channels, in logical pixels: {x, y, width, height} and {width, height}.
QCborMap encodeRect(const QRect &rect);
QCborMap encodeSize(const QSize &size);
// std::nullopt unless every member is present and an integer.
std::optional<QRect> decodeRect(const QCborValue &value);
std::optional<QSize> decodeSize(const QCborValue &value);

} // namespace tk::platform
