/*
 * Runs the window's root view. Route pages (screens and dialogs) are children of the shell, with
 * the floating messages and overlay layers above them. pushNamed() and showDialog() build an Entry
 * and hand it to pushPage(), and pop() removes the top Entry. m_stack changes at once and
 * animation follows. updateVisibility() and restack() then work out which pages show, and in what
 * order, from m_stack, m_leaving, the message frame and m_overlays. Themes reach the palette
 * through applyTheme(), locale switches call rebuild() on every Rebuildable held, and a
 * process-wide list of live shells decides what current() answers.
 */
#include "tk/shell/shell.h"

#include "tk/shell/drag_scrolling.h"
#include "tk/shell/rebuildable.h"
#include "tk/shell/shell_pages.h"
#include "tk/shell/theme_blend.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLoggingCategory>
#include <QShortcut>

namespace tk {

Q_LOGGING_CATEGORY(lcShell, "tk.shell")

namespace {
// Shells alive, oldest first; the last one is in force.
std::vector<Shell *> &liveShells()
{
    // A single list for the whole process, made at first use.
    static std::vector<Shell *> shells;
    return shells;
}

// The shared_ptr is copied into the coroutine frame, so the completer lives as long as the task,
// even after the stack entry that also holds it is gone.
QCoro::Task<std::optional<QVariant>> awaitAnswer(std::shared_ptr<Completer<std::optional<QVariant>>> answer)
{
    co_return co_await *answer;
}

void setIfValid(QPalette &palette, QPalette::ColorRole role, const QColor &color)
{
    // An invalid colour leaves the palette's current colour for that role in place.
    if (color.isValid())
        palette.setColor(role, color);
}

// What fills a store from `registry` (tables or builders); an empty registry fills nothing.
template <typename Registry>
std::function<void(TranslationsStore &)> fillingFrom(Registry registry)
{
    // The registry is moved into the closure, so it outlives the setter. An empty one, tested by
    // its boolean conversion, merges nothing.
    return [registry = std::move(registry)](TranslationsStore &store) {
        if (registry)
            store.merge(registry());
    };
}
} // namespace

Shell::Shell(QWidget *parent)
    : QWidget(parent), m_messages(new MessageHost(this)), m_filter(new detail::ShellEventFilter(this))
{
    liveShells().push_back(this);
    // A filter on the application sees the events of every object before that object receives
    // them.
    qApp->installEventFilter(m_filter);
    // The shell starts with the light theme, which matches the default mode.
    applyTheme(m_lightTheme);
}

Shell::~Shell()
{
    auto &shells = liveShells();
    shells.erase(std::remove(shells.begin(), shells.end(), this), shells.end());
    qApp->removeEventFilter(m_filter);
    // Only the pointers go here; the layers are children of the shell and are deleted with it.
    m_overlays.clear();
    m_themeAnimation.stop();
    // Dialogs still open end without an answer. Their waiters may run code of their own now, so
    // the stack is emptied first and the shell no longer counts as the one in force.
    m_started = false;
    std::vector<Entry> stack = std::move(m_stack);
    m_stack.clear();
    // Completed from the top down, so the dialog opened last learns of its end first.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->answer)
            it->answer->complete(std::nullopt);
}

Shell *Shell::current()
{
    const auto &shells = liveShells();
    return shells.empty() ? nullptr : shells.back();
}

Shell *Shell::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *shell = qobject_cast<Shell *>(const_cast<QWidget *>(w)))
            return shell;
    // A widget outside every shell, or a null widget, gets the shell in force.
    return current();
}

// ---- set-up

void Shell::setTitle(const QString &title)
{
    m_title = title;
    setWindowTitle(title);
}

void Shell::setRoutes(const QList<RouteDefinition> &routes)
{
    // Every earlier route is dropped; addRoute() warns about and skips each invalid definition.
    m_routes.clear();
    for (const auto &route : routes)
        addRoute(route);
}

void Shell::addRoute(const RouteDefinition &route)
{
    if (route.name.isEmpty() || !route.builder) {
        qCWarning(lcShell) << "route without a name or a builder ignored:" << route.name;
        return;
    }
    // A name given twice keeps the later builder.
    m_routes.insert(route.name, route.builder);
}

bool Shell::hasRoute(const QString &name) const
{
    return m_routes.contains(name);
}

void Shell::setInitialRoute(const QString &name)
{
    m_initialRoute = name;
}

void Shell::setTranslationsRegistry(TranslationsRegistry registry)
{
    m_fillStore = fillingFrom(std::move(registry));
}

void Shell::setTranslationsRegistry(LazyTranslationsRegistry registry)
{
    m_fillStore = fillingFrom(std::move(registry));
}

void Shell::setTranslator(Translator translator)
{
    m_translator = std::move(translator);
}

void Shell::setSupportedLocales(const QList<Locale> &locales)
{
    m_supportedLocales = locales;
}

void Shell::setFallbackLocale(const Locale &locale)
{
    m_fallbackLocale = locale;
}

void Shell::start()
{
    if (m_started)
        return;
    m_started = true;
    // A locale set before start() is kept; only an empty one is replaced by the device's.
    if (m_locale.isEmpty())
        m_locale = Locale::device();
    // The stack is empty here, so the first screen is pushed without a slide.
    if (!m_initialRoute.isEmpty() && !pushNamed(m_initialRoute))
        qCWarning(lcShell) << "the initial route could not be opened:" << m_initialRoute;
}

// ---- navigation

bool Shell::pushNamed(const QString &name, const QVariant &argument)
{
    const auto route = m_routes.constFind(name);
    if (route == m_routes.cend()) {
        qCWarning(lcShell) << "no route named" << name;
        return false;
    }
    // Compares against the screen beneath any dialogs, so pushing the current screen's name is
    // refused even while a dialog covers it.
    if (currentScreenRouteName() == name)
        return false;
    RouteSettings settings{name, argument};
    // The screen may read its argument from its constructor: it is not placed yet, so the
    // settings of the route being built answer.
    const RouteSettings *outer = std::exchange(m_building, &settings);
    QWidget *screen = (*route)();
    // The outer value is restored, so a push made from inside a builder leaves the outer build's
    // settings in force afterwards.
    m_building = outer;
    if (!screen) {
        qCWarning(lcShell) << "the builder of" << name << "made no screen";
        return false;
    }
    Entry entry;
    entry.settings = settings;
    entry.page = new detail::ScreenPage(this, settings, screen);
    // The first screen appears in place; every later one slides in.
    pushPage(std::move(entry), m_stack.size() > 0);
    emit currentRouteChanged(name);
    return true;
}

QCoro::Task<std::optional<QVariant>> Shell::showDialog(QWidget *content, DialogOptions options)
{
    auto answer = std::make_shared<Completer<std::optional<QVariant>>>();
    if (!content) {
        // A null content completes with no answer before any page is made.
        answer->complete(std::nullopt);
        return awaitAnswer(answer);
    }
    Entry entry;
    entry.dialog = true;
    entry.answer = answer;
    entry.page = new detail::DialogPage(this, content, std::move(options));
    // Dialogs never slide and carry an empty route name.
    pushPage(std::move(entry), false);
    emit currentRouteChanged(QString());
    return awaitAnswer(answer);
}

void Shell::pushPage(Entry entry, bool animate)
{
    // A page still sliding out goes now, so that it never covers the new one.
    for (const auto &leaving : std::vector(m_leaving))
        if (leaving)
            leaving->transition().finish();
    detail::RoutePage *page = entry.page;
    // Remembered so that pop() can give the focus back.
    page->previousFocus = QApplication::focusWidget();
    page->setGeometry(rect());
    m_stack.push_back(std::move(entry));
    // Only scroll areas that exist at push time get drag scrolling.
    for (auto *area : page->findChildren<QAbstractScrollArea *>())
        enableDragScrolling(area);
    // Counts the change, so the event filter can tell that the stack changed between two clicks.
    ++m_stackChanges;
    restack();
    updateVisibility();
    page->show();
    // A dialog whose content says where the keys go (its focus proxy, or itself) gets them at
    // once; otherwise the page takes them (Escape, Tab).
    QWidget *content = page->isDialog() ? page->content() : nullptr;
    if (content && (content->focusProxy() || content->focusPolicy() != Qt::NoFocus))
        content->setFocus(Qt::OtherFocusReason);
    // Also runs when the content did take the focus but left it elsewhere.
    if (!page->isAncestorOf(QApplication::focusWidget()))
        page->setFocus(Qt::OtherFocusReason);
    if (animate)
        animatePush(page);
}

bool Shell::pop(std::optional<QVariant> answer)
{
    // [home] answers false; [home, dialog] pops the dialog; a lone dialog at the bottom can be
    // popped too.
    if (m_stack.empty() || (m_stack.size() == 1 && !m_stack.back().dialog))
        return false;
    Entry entry = std::move(m_stack.back());
    m_stack.pop_back();
    ++m_stackChanges;
    detail::RoutePage *page = entry.page;
    if (page) {
        // A page on its way out no longer takes clicks.
        page->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (page->isAncestorOf(QApplication::focusWidget()))
            page->clearFocus();
        const QPointer<QWidget> focus = page->previousFocus;
        // Dialogs, and every page of a hidden shell, go at once; screens slide out.
        if (!entry.dialog && m_transitionDuration.count() > 0 && isVisible()) {
            animatePop(page);
        } else {
            page->hide();
            page->deleteLater();
        }
        updateVisibility();
        restack();
        // The earlier focus comes back only if it lies inside the new top page; otherwise that
        // page takes the focus.
        if (focus && !m_stack.empty() && m_stack.back().page && m_stack.back().page->isAncestorOf(focus))
            focus->setFocus(Qt::OtherFocusReason);
        else if (!m_stack.empty() && m_stack.back().page)
            m_stack.back().page->setFocus(Qt::OtherFocusReason);
    }
    emit currentRouteChanged(currentRouteName());
    // Last: the waiter runs from here on, with the stack already in its new state.
    if (entry.answer)
        entry.answer->complete(std::move(answer));
    return true;
}

int Shell::closeDialogs()
{
    int closed = 0;
    // Stops at the first screen, or as soon as pop() refuses.
    while (!m_stack.empty() && m_stack.back().dialog && pop())
        ++closed;
    return closed;
}

QString Shell::currentRouteName() const
{
    return m_stack.empty() ? QString() : m_stack.back().settings.name;
}

QString Shell::currentScreenRouteName() const
{
    // Dialog entries are skipped; an all-dialog stack answers an empty name.
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        if (!it->dialog)
            return it->settings.name;
    }
    return {};
}

QStringList Shell::routeNames() const
{
    QStringList names;
    for (const auto &entry : m_stack)
        names << entry.settings.name;
    return names;
}

QWidget *Shell::currentWidget() const
{
    return m_stack.empty() || !m_stack.back().page ? nullptr : m_stack.back().page->content();
}

RouteSettings Shell::routeSettings(const QWidget *widget)
{
    // Walks up from the widget to the first route page among its ancestors.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (const auto *page = dynamic_cast<const detail::RoutePage *>(w))
            return page->settings();
    const Shell *shell = current();
    // The build in progress belongs to the shell in force, which need not be the widget's own
    // shell.
    return shell && shell->m_building ? *shell->m_building : RouteSettings{};
}

void Shell::animatePush(detail::RoutePage *page)
{
    // With a zero duration the page shows in place, with no offset.
    if (m_transitionDuration.count() <= 0)
        return;
    // Marked as sliding, so updateVisibility() keeps the page beneath it shown until the slide
    // ends.
    page->sliding = true;
    page->setOffset(1.0);
    updateVisibility();
    // The callbacks hold a QPointer, so they do nothing if the page is deleted mid-slide.
    const QPointer<detail::RoutePage> self = page;
    page->transition().start(
        m_transitionDuration,
        [self](double t) {
            // The offset runs from 1.0 down to 0.0 as t goes from 0 to 1.
            if (self)
                self->setOffset(1.0 - t);
        },
        [this, self] {
            if (self)
                self->sliding = false;
            // Once the slide ends the page covers everything below it, and that can now be hidden.
            updateVisibility();
        },
        QEasingCurve(QEasingCurve::OutCubic));
}

void Shell::animatePop(detail::RoutePage *page)
{
    m_leaving.emplace_back(page);
    const QPointer<detail::RoutePage> self = page;
    // A page popped while it still slides in turns back from where it is.
    const double from = page->offset();
    page->sliding = false;
    page->transition().start(
        m_transitionDuration,
        [self, from](double t) {
            if (self)
                self->setOffset(from + (1.0 - from) * t);
        },
        [this, self] {
            // Removed from the leaving list before deletion, so restack() and layoutPages() stop
            // touching it.
            m_leaving.erase(std::remove(m_leaving.begin(), m_leaving.end(), self), m_leaving.end());
            if (self) {
                self->hide();
                self->deleteLater();
            }
        },
        QEasingCurve(QEasingCurve::OutCubic));
}

void Shell::layoutPages()
{
    for (const auto &entry : m_stack)
        if (entry.page) {
            entry.page->resize(size());
            // Re-applied after the resize, so the page's placement is worked out again for the new
            // size.
            entry.page->setOffset(entry.page->offset());
        }
    for (const auto &page : m_leaving)
        if (page) {
            page->resize(size());
            page->setOffset(page->offset());
        }
}

// From the top down, every page is shown until the first screen: dialogs let the page under
// them show through, and so does a screen while it is still sliding in.
void Shell::updateVisibility()
{
    // [A, B, D] with dialog D shows D and B and hides A. If B is still sliding, A stays shown too.
    bool covered = false;
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        detail::RoutePage *page = it->page;
        if (!page)
            continue;
        page->setVisible(!covered);
        if (!it->dialog && !page->sliding)
            covered = true;
    }
}

// Bottom to top: the pages in stack order, pages sliding out, the floating message, the overlays.
void Shell::restack()
{
    // Each raise() puts its widget on top, so the last one raised ends up topmost.
    for (const auto &entry : m_stack)
        if (entry.page)
            entry.page->raise();
    for (const auto &page : m_leaving)
        if (page)
            page->raise();
    if (QWidget *frame = m_messages->currentFrame())
        frame->raise();
    for (const auto &layer : m_overlays)
        if (layer)
            layer->raise();
}

void Shell::resizeEvent(QResizeEvent *event)
{
    // The base handler runs before the children are placed again.
    QWidget::resizeEvent(event);
    layoutPages();
    m_messages->relayout();
    for (const auto &layer : m_overlays)
        if (layer)
            layer->setGeometry(rect());
}

// ---- theme

void Shell::setTheme(const ThemeData &light)
{
    m_lightTheme = light;
    // A theme stored for the other mode waits until that mode is chosen. When it applies now, a
    // running blend is stopped so that it cannot overwrite the new theme.
    if (m_themeMode == ThemeMode::Light) {
        m_themeAnimation.stop();
        applyTheme(light);
    }
}

void Shell::setDarkTheme(const ThemeData &dark)
{
    m_darkTheme = dark;
    if (m_themeMode == ThemeMode::Dark) {
        m_themeAnimation.stop();
        applyTheme(dark);
    }
}

void Shell::setThemeMode(ThemeMode mode)
{
    if (mode == m_themeMode)
        return;
    m_themeMode = mode;
    // Copied by value, so the animation's lambda keeps the target even if the themes change later.
    const ThemeData target = mode == ThemeMode::Dark ? m_darkTheme : m_lightTheme;
    // The first frame shows the mode it was built with; later changes animate.
    if (!m_started || m_themeDuration.count() <= 0) {
        m_themeAnimation.stop();
        applyTheme(target);
        return;
    }
    // The blend starts from the theme in force, which may itself be halfway through an earlier
    // change; at t = 0.5 it sits midway.
    m_themeFrom = m_theme;
    m_themeAnimation.start(
        m_themeDuration, [this, target](double t) { applyTheme(blendThemes(m_themeFrom, target, t)); }, {},
        QEasingCurve(QEasingCurve::Linear));
}

void Shell::applyTheme(const ThemeData &theme)
{
    m_theme = theme;
    QPalette p = palette();
    setIfValid(p, QPalette::Window, theme.scaffoldBackgroundColor);
    setIfValid(p, QPalette::WindowText, theme.colorScheme.onSurface);
    setIfValid(p, QPalette::Text, theme.colorScheme.onSurface);
    // Input fields use inputFillColor when one is given, and the surface colour otherwise.
    setIfValid(p, QPalette::Base, theme.inputFillColor.isValid() ? theme.inputFillColor : theme.colorScheme.surface);
    setIfValid(p, QPalette::AlternateBase, theme.colorScheme.surface);
    setIfValid(p, QPalette::Button, theme.colorScheme.surface);
    setIfValid(p, QPalette::ButtonText, theme.textButtonForegroundColor.isValid() ? theme.textButtonForegroundColor
                                                                                  : theme.colorScheme.onSurface);
    setIfValid(p, QPalette::Highlight, theme.selectionColor.isValid() ? theme.selectionColor : theme.primaryColor);
    setIfValid(p, QPalette::HighlightedText, theme.colorScheme.onPrimary);
    setIfValid(p, QPalette::BrightText, theme.colorScheme.error);
    setIfValid(p, QPalette::PlaceholderText, theme.disabledColor);
    setIfValid(p, QPalette::Link, theme.primaryColor);
    if (theme.disabledColor.isValid()) {
        p.setColor(QPalette::Disabled, QPalette::WindowText, theme.disabledColor);
        p.setColor(QPalette::Disabled, QPalette::Text, theme.disabledColor);
        p.setColor(QPalette::Disabled, QPalette::ButtonText, theme.disabledColor);
    }
    setPalette(p);
    // Text scale 1.0: sizes in pixels, which the desktop's font scaling leaves alone.
    const QFont font = theme.textTheme.bodyMedium.font();
    // Compared first, because setting the font propagates it to every child even when nothing
    // changed.
    if (font != this->font())
        setFont(font);
    emit themeChanged(m_theme);
}

// ---- locale

void Shell::setLocale(const Locale &locale)
{
    // An equal locale changes nothing: no rebuild and no signal.
    if (locale == m_locale)
        return;
    m_locale = locale;
    // Rebuilt before the signal, so listeners already see the new texts.
    rebuildAll();
    emit localeChanged(m_locale);
}

const TranslationsStore &Shell::translations() const
{
    // Before start() the store is answered empty and not marked filled, so the first lookup after
    // start() still fills it.
    if (m_started && !m_storeFilled) {
        m_storeFilled = true;
        if (m_fillStore)
            m_fillStore(m_store);
    }
    return m_store;
}

QString Shell::translate(const QString &key) const
{
    // Without a translator every key is its own text.
    if (!m_translator)
        return key;
    return m_translator(key, TranslationContext{m_locale, m_fallbackLocale, translations()});
}

void Shell::rebuildAll()
{
    QList<QWidget *> roots;
    for (const auto &entry : m_stack)
        if (entry.page)
            roots << entry.page;
    roots << m_messages->widgets();
    for (const auto &layer : m_overlays)
        if (layer)
            roots << layer;
    // Collected first: a rebuild may replace children, which then are new and need no second pass.
    std::vector<QPointer<QWidget>> targets;
    for (QWidget *root : roots) {
        // The root is checked by itself, since findChildren() lists only its descendants.
        if (dynamic_cast<Rebuildable *>(root))
            targets.emplace_back(root);
        for (QWidget *child : root->findChildren<QWidget *>())
            if (dynamic_cast<Rebuildable *>(child))
                targets.emplace_back(child);
    }
    for (const auto &target : targets)
        if (target)
            dynamic_cast<Rebuildable *>(target.data())->rebuild();
}

// ---- overlay

Shell::OverlayScope::OverlayScope(Shell *shell, QWidget *content) : m_shell(shell)
{
    // With no shell the content is deleted at once; m_layer stays null and the destructor has
    // nothing to end.
    if (!shell) {
        delete content;
        return;
    }
    auto *layer = new detail::OverlayLayer(shell, content);
    m_layer = layer;
    shell->beginOverlay(layer);
}

Shell::OverlayScope::~OverlayScope()
{
    // The layer goes through endOverlay() only while both the shell and the layer exist.
    if (m_shell && m_layer)
        m_shell->endOverlay(static_cast<detail::OverlayLayer *>(m_layer.data()));
    else
        delete m_layer.data();
}

void Shell::beginOverlay(detail::OverlayLayer *layer)
{
    // overlayActiveChanged fires only on the change from no overlay to one, and not for nested
    // scopes.
    const bool wasActive = isOverlayActive();
    m_overlays.emplace_back(layer);
    layer->setGeometry(rect());
    layer->show();
    restack();
    if (!wasActive)
        emit overlayActiveChanged(true);
}

void Shell::endOverlay(detail::OverlayLayer *layer)
{
    // Removing the last layer makes isOverlayActive() false, which triggers the signal below.
    m_overlays.erase(std::remove(m_overlays.begin(), m_overlays.end(), layer), m_overlays.end());
    layer->hide();
    layer->deleteLater();
    if (!isOverlayActive())
        emit overlayActiveChanged(false);
}

QWidget *Shell::overlayWidget() const
{
    // Answers the layer begun last.
    return m_overlays.empty() ? nullptr : m_overlays.back().data();
}

bool Shell::isUnderTheTopPage(const QObject *receiver) const
{
    // With fewer than two pages nothing lies beneath the top one, and a non-widget never does.
    if (m_stack.size() < 2 || !receiver->isWidgetType())
        return false;
    const QWidget *top = m_stack.back().page;
    for (const QWidget *widget = static_cast<const QWidget *>(receiver); widget; widget = widget->parentWidget()) {
        if (widget == top)
            return false;
        // The walk ends at the shell's direct child: only a route page other than the top one
        // answers true, while the message frame or an overlay answers false.
        if (widget->parentWidget() == this)
            return qobject_cast<const detail::RoutePage *>(widget) != nullptr;
    }
    return false;
}

bool Shell::blocksInput(QObject *receiver, QEvent *event) const
{
    // Each listed input event counts only when its receiver is a widget in this shell's window;
    // see the final return.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::ContextMenu:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        break;
    case QEvent::Shortcut:
        // Shortcuts and actions are no widgets of the window, but they act on it.
        return qobject_cast<QShortcut *>(receiver) || qobject_cast<QAction *>(receiver)
            || (receiver->isWidgetType() && static_cast<QWidget *>(receiver)->window() == window());
    case QEvent::Close:
        // Closing the window is ignored, so it stays open.
        if (receiver == window()) {
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
    return receiver->isWidgetType() && static_cast<QWidget *>(receiver)->window() == window();
}

} // namespace tk
