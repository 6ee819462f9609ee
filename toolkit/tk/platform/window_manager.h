#pragma once

#include "tk/export.h"

#include "tk/messenger.h"
#include "tk/method_channel.h"
#include "tk/platform/platform_result.h"

#include <QRect>
#include <QSize>

namespace tk {

// The channel of the desktop window manager; every call acts on the application's window. Sizes
// are {width, height} and bounds {x, y, width, height}, in logical pixels.
namespace window_manager_channel {
inline constexpr char kName[] = "quorvin/window_manager";
inline constexpr char kEnsureInitialized[] = "ensureInitialized";
inline constexpr char kWaitUntilReadyToShow[] = "waitUntilReadyToShow";
inline constexpr char kSetTitleBarStyle[] = "setTitleBarStyle"; // {titleBarStyle, windowButtonVisibility}
inline constexpr char kIsFullScreen[] = "isFullScreen";
inline constexpr char kSetFullScreen[] = "setFullScreen"; // {isFullScreen}
inline constexpr char kIsMaximized[] = "isMaximized";
inline constexpr char kMaximize[] = "maximize";
inline constexpr char kUnmaximize[] = "unmaximize";
inline constexpr char kIsMinimized[] = "isMinimized";
inline constexpr char kMinimize[] = "minimize";
inline constexpr char kRestore[] = "restore";
inline constexpr char kIsVisible[] = "isVisible";
inline constexpr char kSetSize[] = "setSize";
inline constexpr char kGetSize[] = "getSize";
inline constexpr char kGetBounds[] = "getBounds";
inline constexpr char kCenter[] = "center";
inline constexpr char kSetMinimumSize[] = "setMinimumSize";
inline constexpr char kSetMaximumSize[] = "setMaximumSize";
inline constexpr char kSetSkipTaskbar[] = "setSkipTaskbar"; // {isSkipTaskbar}
inline constexpr char kShow[] = "show";

inline constexpr char kTitleBarStyle[] = "titleBarStyle";
inline constexpr char kWindowButtonVisibility[] = "windowButtonVisibility";
inline constexpr char kIsFullScreenArgument[] = "isFullScreen";
inline constexpr char kIsSkipTaskbar[] = "isSkipTaskbar";
inline constexpr char kStyleNormal[] = "normal";
inline constexpr char kStyleHidden[] = "hidden";
// The application has no window (yet or any more).
inline constexpr char kErrorNoWindow[] = "no-window";
} // namespace window_manager_channel

enum class TitleBarStyle { Normal, Hidden };

// The application's window, as the desktop window manager sees it. Sizes are the window's content,
// without the frame that the desktop draws around it.
class TK_EXPORT WindowManager {
public:
    explicit WindowManager(BinaryMessenger &messenger);

    QCoro::Task<PlatformStatus> ensureInitialized() const;
    // Completes once the window exists on the desktop and can be shown.
    QCoro::Task<PlatformStatus> waitUntilReadyToShow() const;
    QCoro::Task<PlatformStatus> setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility = true) const;
    QCoro::Task<PlatformResult<bool>> isFullScreen() const;
    QCoro::Task<PlatformStatus> setFullScreen(bool fullScreen) const;
    QCoro::Task<PlatformResult<bool>> isMaximized() const;
    QCoro::Task<PlatformStatus> maximize() const;
    QCoro::Task<PlatformStatus> unmaximize() const;
    QCoro::Task<PlatformResult<bool>> isMinimized() const;
    QCoro::Task<PlatformStatus> minimize() const;
    QCoro::Task<PlatformStatus> restore() const;
    QCoro::Task<PlatformResult<bool>> isVisible() const;
    QCoro::Task<PlatformStatus> setSize(QSize size) const;
    QCoro::Task<PlatformResult<QSize>> getSize() const;
    // Position and size of the window's content on the desktop.
    QCoro::Task<PlatformResult<QRect>> getBounds() const;
    // Centres the window, frame included, in the available area of its screen; a window larger
    // than that area keeps its top or left edge in it, so that its title bar stays reachable.
    QCoro::Task<PlatformStatus> center() const;
    // With minimum = maximum = size the user cannot resize the window.
    QCoro::Task<PlatformStatus> setMinimumSize(QSize size) const;
    QCoro::Task<PlatformStatus> setMaximumSize(QSize size) const;
    QCoro::Task<PlatformStatus> setSkipTaskbar(bool skip) const;
    // Restores the window when it is minimised, then shows it as the active window.
    QCoro::Task<PlatformStatus> show() const;

private:
    QCoro::Task<PlatformResult<bool>> flag(const char *method) const;
    QCoro::Task<PlatformStatus> command(const char *method, QCborValue arguments = {}) const;

    MethodChannel m_channel;
};

} // namespace tk
