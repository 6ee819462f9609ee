#pragma once

#include "tk/export.h"

#include "tk/messenger.h"
#include "tk/method_channel.h"
#include "tk/platform/platform_result.h"

#include <QList>
#include <QRect>

namespace tk {

// The channel of screen information. Calls: "getScreens" → a list of screens; "getCurrentScreen"
// → the screen of the application's window. A screen is {name, geometry, availableGeometry,
// devicePixelRatio, primary}, the geometries as {x, y, width, height} in logical pixels.
namespace screen_info_channel {
inline constexpr char kName[] = "quorvin/screen_info";
inline constexpr char kGetScreens[] = "getScreens";
inline constexpr char kGetCurrentScreen[] = "getCurrentScreen";
inline constexpr char kScreenName[] = "name";
inline constexpr char kGeometry[] = "geometry";
inline constexpr char kAvailableGeometry[] = "availableGeometry";
inline constexpr char kDevicePixelRatio[] = "devicePixelRatio";
inline constexpr char kPrimary[] = "primary";
inline constexpr char kErrorNoScreen[] = "no-screen";
} // namespace screen_info_channel

struct TK_EXPORT ScreenDescription {
    QString name;
    QRect geometry;          // the whole screen
    QRect availableGeometry; // without the menu bar, docks and task bars
    double devicePixelRatio = 1;
    bool primary = false;
};

class TK_EXPORT ScreenInfo {
public:
    explicit ScreenInfo(BinaryMessenger &messenger);

    // Every screen, the primary one first.
    QCoro::Task<PlatformResult<QList<ScreenDescription>>> screens() const;
    // The screen that shows the application's window (the primary screen before it is placed).
    QCoro::Task<PlatformResult<ScreenDescription>> currentScreen() const;

private:
    MethodChannel m_channel;
};

} // namespace tk
