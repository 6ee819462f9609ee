/*
 * Turns each window operation into one call on the window manager channel through two private
 * helpers: command sends a method name with optional CBOR arguments and yields only a status,
 * while flag expects a true or false answer. The size and bounds queries decode the answer with
 * the geometry codec and report one that does not decode as a bad answer naming the method. The
 * size setters encode their argument with the same codec. Nothing is kept but the channel, so the
 * order of calls is up to the caller and the plugin.
 */
#include "tk/platform/window_manager.h"

#include "tk/platform/geometry_codec.h"

namespace tk {

namespace ch = window_manager_channel;

WindowManager::WindowManager(BinaryMessenger &messenger) : m_channel(messenger, QString::fromLatin1(ch::kName)) {}

QCoro::Task<PlatformResult<bool>> WindowManager::flag(const char *method) const
{
    // The lambda captures the name pointer so that a wrong answer is reported with it, e.g.
    // "isMaximized: not true or false". Every caller passes a channel constant with static
    // storage, so the pointer stays valid for as long as the task runs. Any answer that is not a
    // boolean, null included, becomes a bad answer.
    return platform::invoke<bool>(m_channel, QString::fromLatin1(method), {}, [method](const QCborValue &value) {
        if (!value.isBool())
            return platform::badAnswer<bool>(QStringLiteral("%1: not true or false").arg(QLatin1String(method)));
        return PlatformResult<bool>::success(value.toBool());
    });
}

QCoro::Task<PlatformStatus> WindowManager::command(const char *method, QCborValue arguments) const
{
    // Arguments default to an undefined QCborValue, which is what the commands without arguments
    // send.
    return platform::invokeStatus(m_channel, QString::fromLatin1(method), std::move(arguments));
}

QCoro::Task<PlatformStatus> WindowManager::ensureInitialized() const { return command(ch::kEnsureInitialized); }

QCoro::Task<PlatformStatus> WindowManager::waitUntilReadyToShow() const { return command(ch::kWaitUntilReadyToShow); }

QCoro::Task<PlatformStatus> WindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility) const
{
    // Any style other than Normal maps to "hidden". The button visibility flag travels in the same
    // map.
    const char *name = style == TitleBarStyle::Normal ? ch::kStyleNormal : ch::kStyleHidden;
    return command(ch::kSetTitleBarStyle, QCborMap{{QLatin1String(ch::kTitleBarStyle), QLatin1String(name)},
                                                   {QLatin1String(ch::kWindowButtonVisibility), windowButtonVisibility}});
}

QCoro::Task<PlatformResult<bool>> WindowManager::isFullScreen() const { return flag(ch::kIsFullScreen); }

QCoro::Task<PlatformStatus> WindowManager::setFullScreen(bool fullScreen) const
{
    // The argument key has the same text as the query method, "isFullScreen", but is a separate
    // constant.
    return command(ch::kSetFullScreen, QCborMap{{QLatin1String(ch::kIsFullScreenArgument), fullScreen}});
}

QCoro::Task<PlatformResult<bool>> WindowManager::isMaximized() const { return flag(ch::kIsMaximized); }

QCoro::Task<PlatformStatus> WindowManager::maximize() const { return command(ch::kMaximize); }

QCoro::Task<PlatformStatus> WindowManager::unmaximize() const { return command(ch::kUnmaximize); }

QCoro::Task<PlatformResult<bool>> WindowManager::isMinimized() const { return flag(ch::kIsMinimized); }

QCoro::Task<PlatformStatus> WindowManager::minimize() const { return command(ch::kMinimize); }

QCoro::Task<PlatformStatus> WindowManager::restore() const { return command(ch::kRestore); }

QCoro::Task<PlatformResult<bool>> WindowManager::isVisible() const { return flag(ch::kIsVisible); }

QCoro::Task<PlatformStatus> WindowManager::setSize(QSize size) const { return command(ch::kSetSize, platform::encodeSize(size)); }

QCoro::Task<PlatformResult<QSize>> WindowManager::getSize() const
{
    return platform::invoke<QSize>(m_channel, QString::fromLatin1(ch::kGetSize), {}, [](const QCborValue &value) {
        const auto size = platform::decodeSize(value);
        // When decodeSize yields nothing, the failure message is just the method name, not a
        // description of the bad answer.
        return size ? PlatformResult<QSize>::success(*size) : platform::badAnswer<QSize>(QStringLiteral("getSize"));
    });
}

QCoro::Task<PlatformResult<QRect>> WindowManager::getBounds() const
{
    return platform::invoke<QRect>(m_channel, QString::fromLatin1(ch::kGetBounds), {}, [](const QCborValue &value) {
        const auto rect = platform::decodeRect(value);
        return rect ? PlatformResult<QRect>::success(*rect) : platform::badAnswer<QRect>(QStringLiteral("getBounds"));
    });
}

QCoro::Task<PlatformStatus> WindowManager::center() const { return command(ch::kCenter); }

QCoro::Task<PlatformStatus> WindowManager::setMinimumSize(QSize size) const
{
    return command(ch::kSetMinimumSize, platform::encodeSize(size));
}

QCoro::Task<PlatformStatus> WindowManager::setMaximumSize(QSize size) const
{
    return command(ch::kSetMaximumSize, platform::encodeSize(size));
}

QCoro::Task<PlatformStatus> WindowManager::setSkipTaskbar(bool skip) const
{
    return command(ch::kSetSkipTaskbar, QCborMap{{QLatin1String(ch::kIsSkipTaskbar), skip}});
}

QCoro::Task<PlatformStatus> WindowManager::show() const { return command(ch::kShow); }

} // namespace tk
