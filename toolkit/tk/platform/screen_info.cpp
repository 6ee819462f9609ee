/*
 * Queries the screen-information channel and decodes its answers into ScreenDescription values.
 * decodeScreen checks one screen map and returns std::nullopt when it is malformed. screens()
 * applies it to every entry of the answered list, and currentScreen() applies it to the single
 * answered map. Both fail with kErrorBadAnswer on a malformed screen.
 */
#include "tk/platform/screen_info.h"

#include "tk/platform/geometry_codec.h"

#include <QCborArray>

namespace tk {

namespace ch = screen_info_channel;

namespace {

std::optional<ScreenDescription> decodeScreen(const QCborValue &value)
{
    // A non-map value becomes an empty map, whose missing members then make the checks below fail.
    const QCborMap map = value.toMap();
    const auto geometry = platform::decodeRect(map.value(QLatin1String(ch::kGeometry)));
    const auto available = platform::decodeRect(map.value(QLatin1String(ch::kAvailableGeometry)));
    const QCborValue ratio = map.value(QLatin1String(ch::kDevicePixelRatio));
    const QCborValue primary = map.value(QLatin1String(ch::kPrimary));
    if (!geometry || !available || !(ratio.isDouble() || ratio.isInteger()) || !primary.isBool())
        return std::nullopt;
    return ScreenDescription{map.value(QLatin1String(ch::kScreenName)).toString(), *geometry, *available,
                             ratio.toDouble(), primary.toBool()};
}

} // namespace

ScreenInfo::ScreenInfo(BinaryMessenger &messenger) : m_channel(messenger, QString::fromLatin1(ch::kName)) {}

QCoro::Task<PlatformResult<QList<ScreenDescription>>> ScreenInfo::screens() const
{
    using Result = PlatformResult<QList<ScreenDescription>>;
    return platform::invoke<QList<ScreenDescription>>(
        m_channel, QString::fromLatin1(ch::kGetScreens), {}, [](const QCborValue &value) {
            QList<ScreenDescription> screens;
            // A non-array answer reads as an empty list and succeeds with no screens, while one
            // bad entry fails the whole call.
            for (const QCborValue &entry : value.toArray()) {
                auto screen = decodeScreen(entry);
                if (!screen)
                    return platform::badAnswer<QList<ScreenDescription>>(QStringLiteral("getScreens: malformed screen"));
                screens << *screen;
            }
            return Result::success(std::move(screens));
        });
}

QCoro::Task<PlatformResult<ScreenDescription>> ScreenInfo::currentScreen() const
{
    return platform::invoke<ScreenDescription>(
        m_channel, QString::fromLatin1(ch::kGetCurrentScreen), {}, [](const QCborValue &value) {
            auto screen = decodeScreen(value);
            if (!screen)
                return platform::badAnswer<ScreenDescription>(QStringLiteral("getCurrentScreen: malformed screen"));
            return PlatformResult<ScreenDescription>::success(std::move(*screen));
        });
}

} // namespace tk
