/*
 * Carries out window-management calls on the top-level window that holds the engine's view.
 * handleCall checks that the view still exists (m_view is a QPointer and turns null once the
 * widget is destroyed) and passes view->window() to handle(). handle() matches the method name and
 * either answers a query, changes the window's state through setState, resizes it, or changes its
 * flags through applyFlags. Size arguments are checked by sizeArgument, unknown methods answer not
 * implemented, and every call is answered before handleCall returns.
 */
#include "window_manager_plugin.h"

#include <tk/platform/geometry_codec.h>
#include <tk/platform/plugin_arguments.h>
#include <tk/platform/window_manager.h>

#include <QScreen>

namespace ch = tk::window_manager_channel;

namespace {

// Every title-bar hint that setTitleBarStyle sets; all are cleared before a style is applied, so
// switching styles never keeps hints of the previous one.
constexpr Qt::WindowFlags kDecorationHints = Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint | Qt::WindowFullscreenButtonHint
    | Qt::WindowContextHelpButtonHint | Qt::WindowShadeButtonHint;

// Changing a window's flags hides it; a window that was visible is shown again.
void applyFlags(QWidget *window, Qt::WindowFlags flags)
{
    // An unchanged set of flags is skipped, so a repeated call does not hide and reshow the
    // window.
    if (flags == window->windowFlags())
        return;
    const bool visible = window->isVisible();
    window->setWindowFlags(flags);
    if (visible)
        window->show();
}

// Comparing first makes a repeated state request a no-op.
void setState(QWidget *window, Qt::WindowStates state)
{
    if (state != window->windowState())
        window->setWindowState(state);
}

// A size argument {width, height}; `minimum` is the smallest value each side may take.
std::optional<QSize> sizeArgument(const QCborValue &arguments, int minimum, tk::MethodResult *error)
{
    tk::platform::ArgumentReader args(arguments);
    const qint64 width = args.integer("width");
    const qint64 height = args.integer("height");
    if (!args.ok()) {
        *error = args.error();
        return std::nullopt;
    }
    // Setting the size or the maximum needs at least 1, the minimum allows 0 so that 0 by 0 lifts
    // it; the upper bound keeps the int casts below exact. E.g. setSize with 0 by 600 answers "The
    // size 0 by 600 is out of range".
    if (width < minimum || height < minimum || width > QWIDGETSIZE_MAX || height > QWIDGETSIZE_MAX) {
        *error = tk::MethodResult::error(QString::fromLatin1(tk::platform::kErrorInvalidArgument),
                                         QStringLiteral("The size %1 by %2 is out of range").arg(width).arg(height));
        return std::nullopt;
    }
    return QSize(int(width), int(height));
}

tk::MethodResult done() { return tk::MethodResult::success(); }

} // namespace

void WindowManagerPlugin::registerWithRegistrar(tk::PluginRegistrar *registrar)
{
    if (!registrar)
        return;
    // The view may be null; then every call answers no-window instead of failing to register.
    registrar->keep(new WindowManagerPlugin(registrar->messenger(), registrar->view()));
}

WindowManagerPlugin::WindowManagerPlugin(tk::BinaryMessenger &messenger, QWidget *view, QObject *parent)
    : MethodPlugin(messenger, ch::kName, parent), m_view(view)
{
}

void WindowManagerPlugin::handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result)
{
    if (!m_view) {
        result(tk::MethodResult::error(QString::fromLatin1(ch::kErrorNoWindow),
                                       QStringLiteral("The application has no window")));
        return;
    }
    result(handle(m_view->window(), call));
}

tk::MethodResult WindowManagerPlugin::handle(QWidget *window, const tk::MethodCall &call)
{
    const QString &method = call.method;
    // Compares the call's method with one channel name.
    auto is = [&method](const char *name) { return method == QLatin1String(name); };
    tk::MethodResult error;

    if (is(ch::kEnsureInitialized))
        return done();
    if (is(ch::kWaitUntilReadyToShow)) {
        // Ready once the desktop has a native window for it; showing is left to the caller.
        window->winId();
        return done();
    }
    if (is(ch::kSetTitleBarStyle))
        return setTitleBarStyle(window, call.arguments);
    if (is(ch::kIsFullScreen))
        return tk::MethodResult::success(window->isFullScreen());
    if (is(ch::kSetFullScreen)) {
        tk::platform::ArgumentReader args(call.arguments);
        const bool fullScreen = args.boolean(ch::kIsFullScreenArgument);
        if (!args.ok())
            return args.error();
        // Only the full-screen bit changes, so a window that was maximized before going full
        // screen is maximized again when it leaves.
        setState(window, fullScreen ? window->windowState() | Qt::WindowFullScreen
                                    : window->windowState() & ~Qt::WindowFullScreen);
        return done();
    }
    if (is(ch::kIsMaximized))
        return tk::MethodResult::success(window->isMaximized());
    if (is(ch::kMaximize)) {
        // Clearing minimized as well brings a minimized window back up as maximized.
        setState(window, (window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        return done();
    }
    if (is(ch::kUnmaximize)) {
        setState(window, window->windowState() & ~Qt::WindowMaximized);
        return done();
    }
    if (is(ch::kIsMinimized))
        return tk::MethodResult::success(window->isMinimized());
    if (is(ch::kMinimize)) {
        setState(window, window->windowState() | Qt::WindowMinimized);
        return done();
    }
    if (is(ch::kRestore)) {
        // Only minimized is cleared, so a maximized window stays maximized.
        setState(window, window->windowState() & ~Qt::WindowMinimized);
        return done();
    }
    if (is(ch::kIsVisible))
        return tk::MethodResult::success(window->isVisible());
    if (is(ch::kSetSize)) {
        const auto size = sizeArgument(call.arguments, 1, &error);
        if (!size)
            return error;
        window->resize(*size);
        return done();
    }
    // Both the size and the bounds are the content area without the desktop's frame, matching what
    // setSize takes.
    if (is(ch::kGetSize))
        return tk::MethodResult::success(tk::platform::encodeSize(window->size()));
    if (is(ch::kGetBounds))
        return tk::MethodResult::success(tk::platform::encodeRect(window->geometry()));
    if (is(ch::kCenter))
        return center(window);
    if (is(ch::kSetMinimumSize)) {
        const auto size = sizeArgument(call.arguments, 0, &error);
        if (!size)
            return error;
        window->setMinimumSize(*size);
        return done();
    }
    if (is(ch::kSetMaximumSize)) {
        const auto size = sizeArgument(call.arguments, 1, &error);
        if (!size)
            return error;
        window->setMaximumSize(*size);
        return done();
    }
    if (is(ch::kSetSkipTaskbar))
        return setSkipTaskbar(window, call.arguments);
    if (is(ch::kShow))
        return show(window);
    return tk::MethodResult::notImplemented();
}

tk::MethodResult WindowManagerPlugin::setTitleBarStyle(QWidget *window, const QCborValue &arguments)
{
    tk::platform::ArgumentReader args(arguments);
    const QString style = args.string(ch::kTitleBarStyle);
    const bool buttons = args.optionalBoolean(ch::kWindowButtonVisibility).value_or(true);
    if (!args.ok())
        return args.error();
    Qt::WindowFlags flags = window->windowFlags() & ~kDecorationHints;
    // Hidden drops the whole frame; an unknown style fails before any flag changes; normal without
    // buttons uses CustomizeWindowHint with WindowTitleHint to keep the title but none of the
    // buttons.
    if (style == QLatin1String(ch::kStyleHidden))
        flags |= Qt::FramelessWindowHint;
    else if (style != QLatin1String(ch::kStyleNormal))
        return tk::MethodResult::error(QString::fromLatin1(tk::platform::kErrorInvalidArgument),
                                       QStringLiteral("Unknown title-bar style \"%1\"").arg(style));
    else if (!buttons)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // The normal style with its buttons is what the desktop gives a window without hints.
    applyFlags(window, flags);
    return done();
}

tk::MethodResult WindowManagerPlugin::setSkipTaskbar(QWidget *window, const QCborValue &arguments)
{
    tk::platform::ArgumentReader args(arguments);
    const bool skip = args.boolean(ch::kIsSkipTaskbar);
    if (!args.ok())
        return args.error();
    // Desktops list normal windows in their task bar (or Dock) and leave tool windows out.
    const Qt::WindowFlags type = skip ? Qt::Tool : Qt::Window;
    // Only the window-type bits are replaced; the decoration hints stay as they were.
    applyFlags(window, (window->windowFlags() & ~Qt::WindowType_Mask) | type);
    return done();
}

tk::MethodResult WindowManagerPlugin::center(QWidget *window)
{
    const QScreen *screen = window->screen();
    // A window not placed on any screen cannot be centred, and answers no-window.
    if (!screen)
        return tk::MethodResult::error(QString::fromLatin1(ch::kErrorNoWindow),
                                       QStringLiteral("The window is on no screen"));
    const QRect area = screen->availableGeometry();
    // The frame size is used so that the decorated window, not only its content, ends up centred.
    const QSize frame = window->frameGeometry().size();
    auto place = [](int start, int available, int length) {
        // E.g. an area at x 0 and 1920 wide with a 1280-wide frame gives 0 + (1920 − 1280) / 2 =
        // 320; a frame as wide as the area or wider stays at its start.
        return length >= available ? start : start + (available - length) / 2;
    };
    window->move(place(area.x(), area.width(), frame.width()), place(area.y(), area.height(), frame.height()));
    return done();
}

tk::MethodResult WindowManagerPlugin::show(QWidget *window)
{
    // A minimized window is restored first, then shown, raised above others and given focus.
    setState(window, window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return done();
}

// The entry through which the engine registers the plugin when it loads this library.
TK_PLUGIN_ENTRY(WindowManagerPlugin)
