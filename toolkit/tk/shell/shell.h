#pragma once

#include "tk/export.h"

#include "tk/shell/animation.h"
#include "tk/shell/locale.h"
#include "tk/shell/message_host.h"
#include "tk/shell/route.h"
#include "tk/shell/translations.h"
#include "tk/theme_data.h"
#include "tk/clock.h"
#include "tk/completer.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace tk {

namespace detail {
class RoutePage;
class OverlayLayer;
class ShellEventFilter;
} // namespace detail

struct TK_EXPORT DialogOptions {
    // A click on the barrier outside the dialog closes it without an answer.
    bool barrierDismissible = true;
    QColor barrierColor{0, 0, 0, 138};
    // Draws the dialog's rounded background (the theme's dialog colour) behind the content; off:
    // the content paints everything itself.
    bool decorated = true;
    double cornerRadius = 12;
    // Least space between the dialog and the window's edges.
    QMargins insetPadding{40, 24, 40, 24};
};

// The application shell: the one root view of the window. It holds
// - named routes with their builders and a stack of routes (screens and dialogs) that grows by
//   pushes and shrinks only by pops of the topmost route; nothing replaces the stack;
// - the light and dark themes and the theme mode, with an animated change;
// - the current and the fallback locale, the supported locales, the translations store and the
//   application's translator; a locale switch rebuilds every screen (see tk::Rebuildable);
// - the floating messages (MessageHost) and the overlay for long work.
// Text scale is fixed at 1.0: fonts are in pixels, so the desktop's font scaling has no effect.
// Every scrollable view placed in the shell can be dragged (see tk::enableDragScrolling).
// Pushes and pops take effect at once; the 300 ms page transition only moves pixels afterwards,
// on the tk::Clock.
class TK_EXPORT Shell : public QWidget {
    Q_OBJECT
public:
    explicit Shell(QWidget *parent = nullptr);
    ~Shell() override;

    // The shell in force (the one created last and still alive), for code that is no widget:
    // controllers, interceptors. Null when there is none.
    static Shell *current();
    // The shell that holds `widget`, or current() when none does.
    static Shell *of(const QWidget *widget);

    // Set-up, before start() ---------------------------------------------------------------
    void setTitle(const QString &title);
    QString title() const { return m_title; }
    void setRoutes(const QList<RouteDefinition> &routes);
    void addRoute(const RouteDefinition &route);
    bool hasRoute(const QString &name) const;
    void setInitialRoute(const QString &name);
    // The tables themselves, or a builder for each (each table is then built at the first lookup
    // that reaches it). The registry is read once, at the first lookup after start().
    void setTranslationsRegistry(TranslationsRegistry registry);
    void setTranslationsRegistry(LazyTranslationsRegistry registry);
    void setTranslator(Translator translator);
    void setSupportedLocales(const QList<Locale> &locales);
    QList<Locale> supportedLocales() const { return m_supportedLocales; }
    void setFallbackLocale(const Locale &locale);
    Locale fallbackLocale() const { return m_fallbackLocale; }
    void setTransitionDuration(milliseconds duration) { m_transitionDuration = duration; }
    milliseconds transitionDuration() const { return m_transitionDuration; }
    void setThemeAnimationDuration(milliseconds duration) { m_themeDuration = duration; }
    milliseconds themeAnimationDuration() const { return m_themeDuration; }

    // The first build: takes the device locale unless a locale was set already and opens the
    // initial route; the registry is merged into the translations store (once per shell) at the
    // first lookup. Later calls do nothing.
    void start();
    bool isStarted() const { return m_started; }

    // Navigation ----------------------------------------------------------------------------
    // Pushes the named route with its argument. Does nothing (and answers false) when that route
    // is the current screen route already (see currentScreenRouteName(): a dialog over it does
    // not count), or when no route has that name (a warning is logged).
    bool pushNamed(const QString &name, const QVariant &argument = {});
    // Pops the topmost route, screen or dialog; a dialog completes with `answer`. The bottom route
    // stays: popping it does nothing and answers false.
    bool pop(std::optional<QVariant> answer = std::nullopt);
    // Pops the dialogs on top of the stack, down to the topmost screen, each completing with no
    // answer; answers how many it closed.
    int closeDialogs();
    // The topmost route's name; empty when a dialog is on top or before start().
    QString currentRouteName() const;
    // The name of the topmost screen route, beneath any dialogs over it; empty before start().
    QString currentScreenRouteName() const;
    // The names on the stack, bottom first (empty entries for dialogs).
    QStringList routeNames() const;
    int routeCount() const { return int(m_stack.size()); }
    // The topmost route's content: its screen, or a dialog's content. Null before start().
    QWidget *currentWidget() const;

    // What the route that holds `widget` was opened with. A screen may ask from its constructor:
    // a widget that is not placed yet gets the settings of the route being built at that moment.
    static RouteSettings routeSettings(const QWidget *widget);
    static QVariant routeArgument(const QWidget *widget) { return routeSettings(widget).arguments; }

    // Opens `content` (taken over) as a modal dialog route over the current page. Completes when
    // the dialog's route is popped: with pop()'s answer, or with none when dismissed by a click
    // outside the dialog, Escape, or the shell going away. The keyboard focus goes to the
    // content's focus proxy (or the content, if it takes the focus), else to the dialog's page.
    //
    // Every push and pop also ends a double click: the second click of one whose first click
    // opened or closed a route never reaches the route then on top (the barrier of a dialog just
    // opened, a control under a dialog just closed).
    QCoro::Task<std::optional<QVariant>> showDialog(QWidget *content, DialogOptions options = {});

    // Theme -----------------------------------------------------------------------------------
    void setTheme(const ThemeData &light);
    void setDarkTheme(const ThemeData &dark);
    // Switches between the two themes, animated over themeAnimationDuration().
    void setThemeMode(ThemeMode mode);
    ThemeMode themeMode() const { return m_themeMode; }
    // The theme in force: the one of the mode, or a blend of the two while a change animates.
    const ThemeData &theme() const { return m_theme; }

    // Locale ----------------------------------------------------------------------------------
    Locale locale() const { return m_locale; }
    // Switches the current locale and rebuilds every screen, dialog, message and overlay content.
    void setLocale(const Locale &locale);
    // Filled from the registry at the first lookup after start(): a first frame that shows no
    // text never builds the tables, and a lazy registry's tables are built only as lookups reach
    // them.
    const TranslationsStore &translations() const;
    QString translate(const QString &key) const;

    static constexpr double textScaleFactor() { return 1.0; }

    // Floating messages ----------------------------------------------------------------------
    MessageHost &messages() { return *m_messages; }
    void showMessage(QWidget *content, MessageOptions options = {}) { m_messages->show(content, std::move(options)); }
    void showMessage(const QString &text) { showMessage(new TextMessage(text)); }

    // Overlay for long work -------------------------------------------------------------------
    // Covers the whole window with black at 90 % opacity and `content` (taken over; may be null)
    // in its centre, and blocks every input to the window (mouse, wheel, touch, keyboard,
    // shortcuts and closing the window) until `task` has ended, whatever its outcome; then
    // answers the task's result or rethrows its exception.
    template <typename T>
    QCoro::Task<T> runWithOverlay(QWidget *content, QCoro::Task<T> task);
    bool isOverlayActive() const { return !m_overlays.empty(); }
    // The overlay layer on top, or null (tests and pictures).
    QWidget *overlayWidget() const;

    // The overlay's lifetime as a scope; runWithOverlay() uses it. While any scope lives the
    // window takes no input.
    class OverlayScope {
    public:
        OverlayScope(Shell *shell, QWidget *content);
        ~OverlayScope();
        OverlayScope(const OverlayScope &) = delete;
        OverlayScope &operator=(const OverlayScope &) = delete;

    private:
        QPointer<Shell> m_shell;
        QPointer<QWidget> m_layer;
    };

signals:
    void themeChanged(const tk::ThemeData &theme);
    void localeChanged(const tk::Locale &locale);
    void currentRouteChanged(const QString &name);
    void overlayActiveChanged(bool active);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class detail::ShellEventFilter;
    friend class detail::RoutePage;
    friend class MessageHost;

    struct Entry {
        QPointer<detail::RoutePage> page;
        RouteSettings settings;
        bool dialog = false;
        std::shared_ptr<Completer<std::optional<QVariant>>> answer;
    };

    void pushPage(Entry entry, bool animate);
    void layoutPages();
    void updateVisibility();
    void restack();
    void applyTheme(const ThemeData &theme);
    void rebuildAll();
    void beginOverlay(detail::OverlayLayer *layer);
    void endOverlay(detail::OverlayLayer *layer);
    bool blocksInput(QObject *receiver, QEvent *event) const;
    // Whether `receiver` is a widget of a route page beneath the topmost one.
    bool isUnderTheTopPage(const QObject *receiver) const;
    void animatePush(detail::RoutePage *page);
    void animatePop(detail::RoutePage *page);

    QString m_title;
    QHash<QString, RouteBuilder> m_routes;
    QString m_initialRoute;
    bool m_started = false;
    std::vector<Entry> m_stack;
    // Pushes and pops so far; the event filter compares it across the clicks of a double click.
    quint64 m_stackChanges = 0;
    // Pages that were popped and only wait for their exit transition before they go.
    std::vector<QPointer<detail::RoutePage>> m_leaving;
    const RouteSettings *m_building = nullptr;
    milliseconds m_transitionDuration{300};

    ThemeData m_lightTheme;
    ThemeData m_darkTheme;
    ThemeData m_theme;
    ThemeData m_themeFrom;
    ThemeMode m_themeMode = ThemeMode::Light;
    milliseconds m_themeDuration{200};
    Animation m_themeAnimation;

    std::function<void(TranslationsStore &)> m_fillStore;
    Translator m_translator;
    mutable TranslationsStore m_store;
    mutable bool m_storeFilled = false;
    Locale m_locale;
    Locale m_fallbackLocale{QStringLiteral("en")};
    QList<Locale> m_supportedLocales;

    MessageHost *m_messages;
    std::vector<QPointer<detail::OverlayLayer>> m_overlays;
    detail::ShellEventFilter *m_filter;
};

template <typename T>
QCoro::Task<T> Shell::runWithOverlay(QWidget *content, QCoro::Task<T> task)
{
    // The scope ends with the coroutine, also when the task throws or the shell went away.
    OverlayScope scope(this, content);
    if constexpr (std::is_void_v<T>)
        co_await task;
    else
        co_return co_await task;
}

} // namespace tk
