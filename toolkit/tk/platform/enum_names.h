#pragma once

#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace tk {

// The channel names of an enumeration, kept in one table per enumeration.
template <typename E, std::size_t N>
using EnumNames = std::array<std::pair<E, const char *>, N>;

template <typename E, std::size_t N>
QString enumName(const EnumNames<E, N> &names, E value)
{
    for (const auto &[v, name] : names)
        if (v == value)
            return QString::fromLatin1(name);
    return {};
}

template <typename E, std::size_t N>
std::optional<E> enumFromName(const EnumNames<E, N> &names, const QString &name)
{
    for (const auto &[v, n] : names)
        if (name == QLatin1String(n))
            return v;
    return std::nullopt;
}

} // namespace tk
