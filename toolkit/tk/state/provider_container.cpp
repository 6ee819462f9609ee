/*
 * Keeps each provider's element, its subscribers and its dependencies, and turns changes into
 * queued work. A read runs ensureFresh, which builds the value with a fresh BuildState that the
 * body's Ref points to. markNeedsRebuild, removeSubscriber and disposeBuild queue rebuilds or
 * dispose checks, and postFlush posts a single flush to the event loop. The flush drains rebuilds,
 * then dirty scopes, then dispose checks, and repeats until all three lists are empty. Elements
 * are chained in creation order so dispose() tears them down latest first. Lists that may change
 * while being walked are walked by index, and removed entries are set to null rather than erased.
 */
#include "tk/state/provider_container.h"

#include "tk/clock.h"
#include "tk/state/watch_scope.h"

#include <QDebug>
#include <QObject>

#include <algorithm>

namespace tk {

namespace {

// Logs an exception from a body or callback with qWarning instead of letting it escape, so one
// failure does not stop a flush or a disposal loop.
void runGuarded(const std::function<void()> &callback, const char *what)
{
    try {
        callback();
    } catch (const std::exception &e) {
        qWarning("state container: %s threw: %s", what, e.what());
    } catch (...) {
        qWarning("state container: %s threw", what);
    }
}

// tk::delay returns false when the token is cancelled before the duration ends, and that is turned
// into StateError "Cancelled", which ends the awaiting body.
QCoro::Task<> debounceFor(CancellationToken token, std::chrono::milliseconds duration)
{
    // (Kept as a separate statement: g++ 12 mishandles the awaitable temporary inside a condition.)
    const bool elapsed = co_await tk::delay(duration, token);
    if (!elapsed)
        throw StateError("Cancelled");
}

// Gives the raw pointer owned by the map's unique_ptr, or null when the key is absent; it serves
// both elements and family stores.
template <typename Map>
auto *lookup(const Map &map, const void *key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.get();
}

// Adds `item` to `list` once: `queued` says whether it is there already.
template <typename T>
void enqueue(std::vector<T *> &list, bool &queued, T *item)
{
    // The flag lives on the item itself, so a duplicate is caught without searching the list;
    // whoever removes the item must clear the flag.
    if (!queued) {
        queued = true;
        list.push_back(item);
    }
}

// Runs `step` on each entry of `pending`, moved into `batch` first; entries may be nulled and
// new ones queued while it runs (those wait for the next round).
template <typename T, typename F>
void drain(std::vector<T *> &pending, std::vector<T *> &batch, F &&step)
{
    // batch must be empty on entry; after the swap, pending is empty, so items queued by step land
    // there and not in the list being walked.
    batch.swap(pending);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (auto *item = batch[i])
            step(item);
    }
    // m_batch is shared by rebuilds and dispose checks, so it must be empty again before the next
    // drain.
    batch.clear();
}

template <typename T>
void nullOut(std::vector<T *> &list, const T *item)
{
    // Entries are nulled, not erased, so an index loop running over the same list keeps its
    // positions; drain skips the nulls.
    std::replace(list.begin(), list.end(), const_cast<T *>(item), static_cast<T *>(nullptr));
}

} // namespace

namespace detail {

// ---- ElementBase

ElementBase::ElementBase(ProviderContainer &container, bool autoDispose) : m_container(&container), m_autoDispose(autoDispose) {}

ElementBase::~ElementBase() = default;

bool ElementBase::hasSubscriber(const Subscriber *subscriber) const
{
    return std::any_of(m_subscribers.begin(), m_subscribers.end(),
                       [subscriber](const Edge &edge) { return edge.subscriber == subscriber; });
}

void ElementBase::ensureFresh()
{
    if (m_disposed)
        throw StateError("the provider container was disposed");
    if (m_built && !m_dirty)
        return;
    // m_building is still set when the body reaches its own element again, directly or through a
    // chain of watches.
    if (m_building)
        throw StateError("a provider depends on itself");
    // A never-built element builds as First; otherwise the reason is the one recorded by
    // markNeedsRebuild.
    const BuildReason reason = m_built ? m_reason : BuildReason::First;
    // The old build and dependency edges go first, so the new body's watch calls record a fresh
    // dependency list.
    disposeBuild();
    detachDependencies();
    m_dirty = false;
    // Refs and KeepAliveLinks of earlier builds keep their own BuildState, whose element
    // disposeBuild has set to null.
    m_build = std::make_shared<BuildState>(*this);
    m_building = true;
    try {
        build(m_build->ref, reason);
    } catch (...) {
        m_building = false;
        disposeBuild();
        m_dirty = m_built; // a rebuild that failed keeps the old value and tries again next time
        throw;
    }
    m_building = false;
    m_built = true;
}

void ElementBase::markNeedsRebuild(BuildReason reason)
{
    // An element never built has nothing to dispose; its next read builds it as First.
    if (m_disposed || !m_built)
        return;
    if (m_dirty) {
        if (reason == BuildReason::DependencyChanged)
            m_reason = reason; // a reload wins over a refresh
        return;
    }
    m_dirty = true;
    m_reason = reason;
    if (!m_building)
        disposeBuild(); // else the build that is running is disposed when it is replaced
    // The rebuild is queued even without subscribers; flush skips it then, and the next read
    // rebuilds it because m_dirty stays set.
    m_container->queueRebuild(*this);
}

void ElementBase::addSubscriber(Subscriber *subscriber, bool notifierOnly)
{
    for (auto &edge : m_subscribers) {
        if (edge.subscriber == subscriber) {
            // notifierOnly stays true only when every watch from this subscriber asked for it; for
            // example, watch(p.notifier()) then watch(p) gives false. The count rises once per
            // distinct subscriber.
            edge.notifierOnly = edge.notifierOnly && notifierOnly;
            return;
        }
    }
    m_subscribers.push_back({subscriber, notifierOnly});
    ++m_subscriberCount;
}

void ElementBase::removeSubscriber(Subscriber *subscriber)
{
    for (auto &edge : m_subscribers) {
        if (edge.subscriber == subscriber) {
            // Nulled rather than erased so that a notify loop running by index is not shifted.
            edge.subscriber = nullptr;
            --m_subscriberCount;
            break;
        }
    }
    if (m_notifying == 0)
        compactSubscribers();
    // hasSubscribers also counts keep-alive links; queueDisposeCheck ignores elements that are not
    // auto-dispose.
    if (!hasSubscribers())
        m_container->queueDisposeCheck(*this);
}

void ElementBase::compactSubscribers()
{
    std::erase_if(m_subscribers, [](const Edge &edge) { return edge.subscriber == nullptr; });
}

void ElementBase::watchDependency(ElementBase &dependency, bool notifierOnly)
{
    // The check keeps each dependency in m_dependencies once, even when a body watches it several
    // times.
    if (!dependency.hasSubscriber(this))
        m_dependencies.push_back(&dependency);
    dependency.addSubscriber(this, notifierOnly);
}

void ElementBase::releaseKeepAlive()
{
    // The guard keeps the count from going below zero.
    if (m_keepAlive > 0)
        --m_keepAlive;
    if (!hasSubscribers())
        m_container->queueDisposeCheck(*this);
}

void ElementBase::sourceChanged(ElementBase &) { markNeedsRebuild(BuildReason::DependencyChanged); }

// Dropped so that detachDependencies does not call removeSubscriber on an element that is going
// away.
void ElementBase::sourceDisposed(ElementBase &source) { std::erase(m_dependencies, &source); }

void ElementBase::notify(bool stateOnly)
{
    // The counter defers compaction until the outermost notify ends, because a callback can notify
    // again.
    ++m_notifying;
    // By index and by copy: a subscriber may come or go while this runs.
    for (std::size_t i = 0; i < m_subscribers.size(); ++i) {
        const Edge edge = m_subscribers[i];
        if (edge.subscriber && !(stateOnly && edge.notifierOnly))
            edge.subscriber->sourceChanged(*this);
    }
    if (--m_notifying == 0)
        compactSubscribers();
}

void ElementBase::disposeBuild()
{
    std::shared_ptr<BuildState> build = m_build; // the callbacks may replace m_build
    // A build whose element is already null was disposed before, so repeated calls do nothing.
    if (!build || !build->element)
        return;
    // First make the build inert, then run what may call out.
    build->element = nullptr;
    // This build's open links are taken off the element's count at once; their later close() then
    // finds keepAlive 0 and does nothing.
    m_keepAlive -= std::exchange(build->keepAlive, 0);
    // Moved out of the build before clearing, so the listener nodes detach while the build no
    // longer holds them.
    auto listeners = std::move(build->listeners);
    listeners.clear();
    auto callbacks = std::move(build->disposeCallbacks);
    for (auto &callback : callbacks)
        runGuarded(callback, "an onDispose callback");
    // The token is cancelled after the callbacks, so awaitables of this build (debounce, for one)
    // give up.
    build->token.cancel();
    // Removing this build's keep-alive links may leave the element unwatched.
    if (!hasSubscribers())
        m_container->queueDisposeCheck(*this);
}

void ElementBase::detachDependencies()
{
    for (auto *dependency : m_dependencies)
        dependency->removeSubscriber(this);
    m_dependencies.clear();
}

// Order: build, dependencies, value through release(), and only then the subscribers hear
// sourceDisposed.
void ElementBase::disposeForGood()
{
    if (m_disposed)
        return;
    m_disposed = true;
    disposeBuild();
    detachDependencies();
    release();
    // Raised so that a removeSubscriber triggered from sourceDisposed does not compact the vector
    // under the loop.
    ++m_notifying;
    for (std::size_t i = 0; i < m_subscribers.size(); ++i) {
        if (auto *subscriber = std::exchange(m_subscribers[i].subscriber, nullptr))
            subscriber->sourceDisposed(*this);
    }
    --m_notifying;
    m_subscribers.clear();
    m_subscriberCount = 0;
}

// ---- ListenerNodeBase

ListenerNodeBase::~ListenerNodeBase() { detach(); }

void ListenerNodeBase::attach(ElementBase &source, bool notifierOnly)
{
    // A node listens to at most one element.
    detach();
    m_source = &source;
    source.addSubscriber(this, notifierOnly);
}

void ListenerNodeBase::detach()
{
    if (auto *source = std::exchange(m_source, nullptr))
        source->removeSubscriber(this);
}

// The source is forgotten so that a later detach() does not call into the disposed element, and
// isActive() turns false.
void ListenerNodeBase::sourceDisposed(ElementBase &) { m_source = nullptr; }

// ---- Internal

const void *Internal::overrideBody(const ProviderContainer &c, const void *provider)
{
    // A linear search where the first override given for a provider wins; null means the
    // provider's own body is used.
    for (const auto &o : c.m_overrides) {
        if (o.provider() == provider)
            return o.body();
    }
    return nullptr;
}

ElementBase *Internal::find(const ProviderContainer &c, const void *provider) { return lookup(c.m_elements, provider); }

ElementBase &Internal::insert(ProviderContainer &c, const void *provider, std::unique_ptr<ElementBase> element)
{
    ElementBase &e = *element;
    // m_key lets release() extract the element from m_elements again.
    e.m_key = provider;
    c.m_elements.emplace(provider, std::move(element));
    c.adopt(e);
    return e;
}

FamilyStoreBase *Internal::findFamily(const ProviderContainer &c, const void *family) { return lookup(c.m_families, family); }

FamilyStoreBase &Internal::insertFamily(ProviderContainer &c, const void *family, std::unique_ptr<FamilyStoreBase> store)
{
    FamilyStoreBase &s = *store;
    c.m_families.emplace(family, std::move(store));
    return s;
}

void Internal::adoptMember(ProviderContainer &c, FamilyStoreBase &store, ElementBase &element)
{
    // With m_store set, release() asks the store for ownership instead of m_elements.
    element.m_store = &store;
    c.adopt(element);
}

void Internal::invalidateFamily(ProviderContainer &c, const void *family)
{
    auto *store = findFamily(c, family);
    if (!store)
        return;
    std::vector<ElementBase *> members;
    store->collect(members);
    // Each existing member refreshes; members that do not exist yet will build as First anyway.
    for (auto *member : members)
        member->markNeedsRebuild(BuildReason::Invalidated);
}

} // namespace detail

// ---- KeepAliveLink

KeepAliveLink::KeepAliveLink(std::shared_ptr<detail::BuildState> build) : m_build(std::move(build)) {}

KeepAliveLink &KeepAliveLink::operator=(KeepAliveLink &&other) noexcept
{
    if (this != &other) {
        // Assigning over an open link closes it first, so the keep-alive it held is given back.
        close();
        m_build = std::move(other.m_build);
    }
    return *this;
}

void KeepAliveLink::close()
{
    // Moved out, so a second close() does nothing.
    auto build = std::move(m_build);
    // Example: a build with 2 open links is disposed, so m_keepAlive drops by 2 and
    // build->keepAlive becomes 0; closing either link afterwards skips this branch.
    if (build && build->element && build->keepAlive > 0) {
        --build->keepAlive;
        build->element->releaseKeepAlive();
    }
}

// ---- Ref

detail::ElementBase &Ref::self() const
{
    // element is null once the build is disposed, so every Ref operation that needs the element
    // fails here.
    if (!m_state.element)
        throw StateError("Cancelled");
    return *m_state.element;
}

bool Ref::mounted() const { return m_state.element != nullptr; }

ProviderContainer &Ref::container() const { return *m_state.container; }

void Ref::invalidateSelf()
{
    if (m_state.element)
        m_state.element->markNeedsRebuild(BuildReason::Invalidated);
}

void Ref::onDispose(std::function<void()> callback)
{
    if (!m_state.element) {
        // The build is already disposed, so the callback runs at once.
        runGuarded(callback, "an onDispose callback");
        return;
    }
    m_state.disposeCallbacks.push_back(std::move(callback));
}

CancellationToken Ref::cancellation() const { return m_state.token; }

KeepAliveLink Ref::keepAlive()
{
    auto &element = self();
    ++m_state.keepAlive;
    element.acquireKeepAlive();
    // shared_from_this works because ensureFresh creates each BuildState with make_shared.
    return KeepAliveLink(m_state.shared_from_this());
}

QCoro::Task<> Ref::debounce(std::chrono::milliseconds duration) { return debounceFor(m_state.token, duration); }

// ---- ProviderContainer

ProviderContainer::ProviderContainer(std::vector<Override> overrides)
    : m_overrides(std::move(overrides)), m_context(std::make_unique<QObject>())
{
}

ProviderContainer::~ProviderContainer() { dispose(); }

void ProviderContainer::checkAlive() const
{
    if (m_disposed)
        throw StateError("the provider container was disposed");
}

void ProviderContainer::adopt(detail::ElementBase &element)
{
    element.m_prev = m_last;
    // Appends to the creation-order chain that dispose() walks backwards.
    element.m_next = nullptr;
    (m_last ? m_last->m_next : m_first) = &element;
    m_last = &element;
}

void ProviderContainer::forget(detail::ElementBase &element)
{
    (element.m_prev ? element.m_prev->m_next : m_first) = element.m_next;
    (element.m_next ? element.m_next->m_prev : m_last) = element.m_prev;
    element.m_prev = element.m_next = nullptr;
    // Nulling queued entries lets a drain that is running skip the element that is about to be
    // destroyed.
    if (element.m_rebuildQueued)
        nullOut(m_rebuilds, &element);
    if (element.m_disposeCheckQueued)
        nullOut(m_disposeChecks, &element);
    // m_batch is always checked, because the queued flags are cleared before step runs.
    nullOut(m_batch, &element);
}

void ProviderContainer::queueRebuild(detail::ElementBase &element)
{
    if (m_disposed)
        return;
    enqueue(m_rebuilds, element.m_rebuildQueued, &element);
    postFlush();
}

void ProviderContainer::queueDisposeCheck(detail::ElementBase &element)
{
    if (m_disposed || !element.m_autoDispose || element.m_disposed)
        return;
    enqueue(m_disposeChecks, element.m_disposeCheckQueued, &element);
    postFlush();
}

void ProviderContainer::queueScope(WatchScope &scope)
{
    if (m_disposed)
        return;
    enqueue(m_dirtyScopes, scope.m_queued, &scope);
    postFlush();
}

void ProviderContainer::unqueueScope(WatchScope &scope)
{
    if (scope.m_queued) {
        nullOut(m_dirtyScopes, &scope);
        scope.m_queued = false;
    }
    nullOut(m_scopeBatch, &scope);
    std::erase(m_scopes, &scope);
}

void ProviderContainer::postFlush()
{
    // Work added during a flush is picked up by flush's own loop; otherwise at most one flush is
    // posted at a time.
    if (m_flushPosted || m_flushing)
        return;
    m_flushPosted = true;
    // The lambda is bound to m_context, which the container owns, so Qt drops the posted call if
    // the container is destroyed first.
    QMetaObject::invokeMethod(m_context.get(), [this] {
        m_flushPosted = false;
        flush();
    }, Qt::QueuedConnection);
}

bool ProviderContainer::hasPendingWork() const
{
    return !m_rebuilds.empty() || !m_dirtyScopes.empty() || !m_disposeChecks.empty();
}

void ProviderContainer::flush()
{
    if (m_flushing || m_disposed)
        return;
    m_flushing = true;
    // Rebuild what is watched first, then the scopes (which then read fresh values), then let go
    // of what nobody watches any more; repeat until nothing is left. Index loops: the work may
    // add to the lists or remove entries (nulled) while it runs.
    while (!m_disposed && hasPendingWork()) {
        if (!m_rebuilds.empty()) {
            drain(m_rebuilds, m_batch, [](detail::ElementBase *element) {
                element->m_rebuildQueued = false;
                // An element may already have been rebuilt by a read, or may have lost its
                // watchers; in that case it stays dirty until its next read.
                if (element->m_dirty && element->hasSubscribers())
                    runGuarded([element] { element->ensureFresh(); }, "a provider body");
            });
        } else if (!m_dirtyScopes.empty()) {
            drain(m_dirtyScopes, m_scopeBatch, [](WatchScope *scope) {
                scope->m_queued = false;
                if (scope->m_dirty)
                    runGuarded([scope] { scope->rebuild(); }, "a rebuild");
            });
        } else {
            drain(m_disposeChecks, m_batch, [this](detail::ElementBase *element) {
                element->m_disposeCheckQueued = false;
                // Released only if it is still unwatched when the check runs and is not in the
                // middle of building.
                if (!element->hasSubscribers() && !element->m_building)
                    release(*element);
            });
        }
    }
    m_flushing = false;
}

void ProviderContainer::release(detail::ElementBase &element)
{
    element.disposeForGood();
    forget(element);
    std::unique_ptr<detail::ElementBase> owned; // destroyed on return
    if (element.m_store)
        owned = element.m_store->release(&element);
    else if (auto node = m_elements.extract(element.m_key))
        owned = std::move(node.mapped());
}

void ProviderContainer::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Resetting the lifetime expires every weak_ptr handed out by lifetime().
    m_lifetime.reset();
    m_rebuilds.clear();
    m_disposeChecks.clear();
    m_batch.clear();
    m_dirtyScopes.clear();
    m_scopeBatch.clear();
    // The queued flags are reset so that later unqueueScope calls find nothing to remove.
    for (auto *scope : m_scopes)
        scope->m_queued = false;
    // Latest first.
    for (auto *element = m_last; element; element = element->m_prev)
        element->disposeForGood();
    for (auto *scope : std::exchange(m_scopes, {})) {
        // Scopes lose their container pointer before elements and families are destroyed.
        scope->m_container = nullptr;
        scope->m_watched.clear();
    }
    m_first = m_last = nullptr;
    m_families.clear();
    m_elements.clear();
}

} // namespace tk
