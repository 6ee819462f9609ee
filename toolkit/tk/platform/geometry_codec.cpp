/*
 * Converts rectangles and sizes to and from CBOR maps of integer members. Decoding rejects any
 * member that is absent, not an integer or outside the range of int.
 */
#include "tk/platform/geometry_codec.h"

#include <limits>

namespace tk::platform {

namespace {

std::optional<int> intMember(const QCborMap &map, const char *name)
{
    const QCborValue value = map.value(QLatin1String(name));
    // E.g. 2147483648, one past int's maximum, fails here instead of wrapping when narrowed below.
    if (!value.isInteger() || value.toInteger() < std::numeric_limits<int>::min()
        || value.toInteger() > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value.toInteger());
}

} // namespace

QCborMap encodeRect(const QRect &rect)
{
    return {{QStringLiteral("x"), rect.x()},
            {QStringLiteral("y"), rect.y()},
            {QStringLiteral("width"), rect.width()},
            {QStringLiteral("height"), rect.height()}};
}

QCborMap encodeSize(const QSize &size)
{
    return {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}};
}

std::optional<QRect> decodeRect(const QCborValue &value)
{
    const QCborMap map = value.toMap();
    const auto x = intMember(map, "x"), y = intMember(map, "y");
    // The size is read from the same map, so a rectangle needs all four members; negative widths
    // or heights are kept as they are.
    const auto size = decodeSize(value);
    if (!x || !y || !size)
        return std::nullopt;
    return QRect(QPoint(*x, *y), *size);
}

std::optional<QSize> decodeSize(const QCborValue &value)
{
    const QCborMap map = value.toMap();
    const auto width = intMember(map, "width"), height = intMember(map, "height");
    if (!width || !height)
        return std::nullopt;
    return QSize(*width, *height);
}

} // namespace tk::platform
