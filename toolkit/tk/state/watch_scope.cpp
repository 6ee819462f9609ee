/*
 * WatchScope ties a rebuild callback to a container. When a watched element changes, the scope
 * marks itself dirty and is queued at most once. rebuild() drops every subscription and reruns the
 * callback, whose watches subscribe again. ProviderScope is a widget that owns a container and one
 * child. ConsumerWidget finds its container through the widget tree and rebuilds by calling
 * build().
 */
#include "tk/state/watch_scope.h"

#include <QVBoxLayout>

#include <algorithm>

namespace tk {

// ---- WatchScope

WatchScope::WatchScope(ProviderContainer &container, std::function<void()> rebuild)
    : m_container(&container), m_rebuild(std::move(rebuild))
{
    container.checkAlive();
    container.m_scopes.push_back(this);
}

WatchScope::~WatchScope()
{
    if (m_destroyed)
        *m_destroyed = true; // destroyed by its own rebuild callback
    if (!m_container)
        return;
    // A null m_container means the scope is detached and has nothing to unsubscribe.
    unwatchAll();
    m_listeners.clear();
    m_container->unqueueScope(*this);
}

ProviderContainer &WatchScope::container() const
{
    if (!m_container)
        throw StateError("the provider container was disposed");
    return *m_container;
}

void WatchScope::rebuild()
{
    // m_rebuilding makes a rebuild requested from inside the callback a no-op.
    if (m_rebuilding || !m_container)
        return;
    m_dirty = false;
    // Subscriptions are cleared first so only what this run watches can trigger the next rebuild.
    unwatchAll();
    m_rebuilding = true;
    bool destroyed = false;
    // Points to a local so the destructor can report that the callback deleted this scope; after
    // that, no member may be touched.
    m_destroyed = &destroyed;
    try {
        if (m_rebuild)
            m_rebuild();
    } catch (...) {
        if (!destroyed)
            m_rebuilding = false, m_destroyed = nullptr;
        throw;
    }
    if (destroyed)
        return;
    m_rebuilding = false;
    m_destroyed = nullptr;
}

void WatchScope::sourceChanged(detail::ElementBase &)
{
    // The dirty flag keeps a scope queued once however many sources change before its rebuild,
    // which clears it.
    if (m_dirty || !m_container)
        return;
    m_dirty = true;
    m_container->queueScope(*this);
}

// Forgetting the element keeps unwatchAll() from calling into a disposed element.
void WatchScope::sourceDisposed(detail::ElementBase &source) { std::erase(m_watched, &source); }

void WatchScope::unwatchAll()
{
    for (auto *element : m_watched)
        element->removeSubscriber(this);
    m_watched.clear();
}

// ---- ProviderScope

namespace {
std::vector<ProviderScope *> &liveScopes()
{
    static std::vector<ProviderScope *> scopes;
    return scopes;
}
} // namespace

ProviderScope::ProviderScope(std::vector<Override> overrides, QWidget *parent)
    : QWidget(parent), m_container(std::make_unique<ProviderContainer>(std::move(overrides)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    liveScopes().push_back(this);
}

ProviderScope::~ProviderScope()
{
    std::erase(liveScopes(), this);
    delete m_child; // the views go before the state they watch
    m_container->dispose();
}

void ProviderScope::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    delete m_child;
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

ProviderContainer *ProviderScope::containerFor(const QWidget *widget)
{
    for (auto *w = widget; w; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<const ProviderScope *>(w))
            return const_cast<ProviderScope *>(scope)->m_container.get();
    }
    auto &scopes = liveScopes();
    // With no ancestor scope, the most recently constructed live scope is used; with none, the
    // result is null.
    return scopes.empty() ? nullptr : scopes.back()->m_container.get();
}

// ---- ConsumerWidget

ConsumerWidget::ConsumerWidget(QWidget *parent, ProviderContainer *container) : QWidget(parent)
{
    if (!container)
        container = ProviderScope::containerFor(parent);
    if (!container)
        throw StateError("a ConsumerWidget needs a ProviderScope or a container");
    m_scope = std::make_unique<WatchScope>(*container, [this] { build(); });
}

ConsumerWidget::~ConsumerWidget() = default;

} // namespace tk
