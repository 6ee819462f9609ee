#pragma once

#include "tk/cancellation.h"
#include "tk/state/errors.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class QObject;

namespace tk {

class ProviderContainer;
class Ref;
class WatchScope;

// Why a provider is being built.
enum class BuildReason {
    First,             // first read, or first read after it was disposed
    Invalidated,       // invalidate() / invalidateSelf(): a future provider refreshes
    DependencyChanged, // a provider it watches changed: a future provider reloads
};

namespace detail {

class ElementBase;
struct BuildState;

// Something told when an element changes: another element that watches it, a WatchScope, a
// listener.
class Subscriber {
public:
    virtual void sourceChanged(ElementBase &source) = 0;
    // The element is going away for good (the container is being disposed).
    virtual void sourceDisposed(ElementBase &source) = 0;

protected:
    ~Subscriber() = default;
};

// The members of one family in one container.
class FamilyStoreBase {
public:
    virtual ~FamilyStoreBase() = default;
    virtual std::unique_ptr<ElementBase> release(ElementBase *member) = 0;
    virtual void collect(std::vector<ElementBase *> &out) const = 0;
};

// One provider's (or family member's) life in one container: its value, the current build, the
// elements it watches and everyone who watches it.
class ElementBase : public Subscriber {
public:
    ElementBase(ProviderContainer &container, bool autoDispose);
    virtual ~ElementBase();
    ElementBase(const ElementBase &) = delete;
    ElementBase &operator=(const ElementBase &) = delete;

    ProviderContainer &container() const { return *m_container; }
    bool isAutoDispose() const { return m_autoDispose; }
    bool isDisposed() const { return m_disposed; }
    bool hasSubscribers() const { return m_subscriberCount > 0 || m_keepAlive > 0; }
    bool hasSubscriber(const Subscriber *subscriber) const;

    // Builds the value if it was never built or is out of date.
    void ensureFresh();
    // Disposes the current build now and rebuilds at the container's next flush when somebody
    // watches, else at the next read. Repeated calls before the rebuild change nothing.
    void markNeedsRebuild(BuildReason reason);

    void addSubscriber(Subscriber *subscriber, bool notifierOnly);
    void removeSubscriber(Subscriber *subscriber);
    // Records that the current build of this element watches `dependency`.
    void watchDependency(ElementBase &dependency, bool notifierOnly);

    void acquireKeepAlive() { ++m_keepAlive; }
    void releaseKeepAlive();

    const std::shared_ptr<BuildState> &currentBuild() const { return m_build; }

    void sourceChanged(ElementBase &source) override;
    void sourceDisposed(ElementBase &source) override;

protected:
    // Makes the value; runs with m_building set. May notify() (a rebuild notifies its watchers).
    virtual void build(Ref &ref, BuildReason reason) = 0;
    // Final disposal: drops the value.
    virtual void release() {}
    // Tells the watchers; stateOnly skips those that only watch the holder object.
    void notify(bool stateOnly);
    bool wasBuiltBefore() const { return m_built; }

private:
    friend class tk::ProviderContainer;
    friend struct Internal;
    struct Edge {
        Subscriber *subscriber;
        bool notifierOnly;
    };

    void disposeBuild();
    void detachDependencies();
    void disposeForGood();
    void compactSubscribers();

    ProviderContainer *m_container;
    FamilyStoreBase *m_store = nullptr; // the family that owns it, or null
    const void *m_key = nullptr;        // the provider, for a plain element
    std::shared_ptr<BuildState> m_build;
    std::vector<Edge> m_subscribers; // null subscriber: removed while notifying
    std::vector<ElementBase *> m_dependencies;
    ElementBase *m_prev = nullptr; // creation order, for disposal in reverse
    ElementBase *m_next = nullptr;
    int m_subscriberCount = 0;
    int m_keepAlive = 0;
    int m_notifying = 0;
    BuildReason m_reason = BuildReason::First;
    bool m_autoDispose;
    bool m_built = false;
    bool m_dirty = false;
    bool m_building = false;
    bool m_disposed = false;
    bool m_rebuildQueued = false;
    bool m_disposeCheckQueued = false;
};

// A listen() callback bound to one element.
class ListenerNodeBase : public Subscriber {
public:
    virtual ~ListenerNodeBase();
    void attach(ElementBase &source, bool notifierOnly);
    void detach();
    ElementBase *source() const { return m_source; }
    void sourceDisposed(ElementBase &source) override;

private:
    ElementBase *m_source = nullptr;
};

template <typename P, typename F>
class ListenerNode final : public ListenerNodeBase {
public:
    explicit ListenerNode(F callback) : m_callback(std::move(callback)) {}
    void sourceChanged(ElementBase &source) override { call(static_cast<typename P::Element &>(source)); }
    void call(typename P::Element &element)
    {
        if constexpr (std::is_invocable_v<F &, decltype(P::previousOf(element)), decltype(P::valueOf(element))>)
            m_callback(P::previousOf(element), P::valueOf(element));
        else
            m_callback(P::valueOf(element));
    }

private:
    F m_callback;
};

template <typename P, typename F>
std::unique_ptr<ListenerNodeBase> makeListener(typename P::Element &element, F &&callback, bool fireImmediately)
{
    auto node = std::make_unique<ListenerNode<P, std::decay_t<F>>>(std::forward<F>(callback));
    node->attach(element, P::kNotifierOnly);
    if (fireImmediately)
        node->call(element);
    return node;
}

struct Internal;

} // namespace detail

// A replacement of one provider's body, given when a container is created (for example the store
// that start-up opened, or a fake service in a test). Made by the providers' overrideWith* calls.
class Override {
public:
    Override(const void *provider, std::shared_ptr<const void> body) : m_provider(provider), m_body(std::move(body)) {}
    const void *provider() const { return m_provider; }
    const void *body() const { return m_body.get(); }

private:
    const void *m_provider;
    std::shared_ptr<const void> m_body;
};

// Keeps an auto-dispose provider alive until closed or destroyed (Ref::keepAlive()). A link of an
// earlier build does nothing.
class KeepAliveLink {
public:
    KeepAliveLink() = default;
    explicit KeepAliveLink(std::shared_ptr<detail::BuildState> build);
    KeepAliveLink(KeepAliveLink &&other) noexcept = default;
    KeepAliveLink &operator=(KeepAliveLink &&other) noexcept;
    ~KeepAliveLink() { close(); }
    void close();

private:
    std::shared_ptr<detail::BuildState> m_build;
};

// A listen() made through a container. Destroying it, or close(), ends it.
class ProviderSubscription {
public:
    ProviderSubscription() = default;
    explicit ProviderSubscription(std::unique_ptr<detail::ListenerNodeBase> node) : m_node(std::move(node)) {}
    ProviderSubscription(ProviderSubscription &&) noexcept = default;
    ProviderSubscription &operator=(ProviderSubscription &&) noexcept = default;
    ~ProviderSubscription() = default;
    void close() { m_node.reset(); }
    bool isActive() const { return m_node && m_node->source(); }

private:
    std::unique_ptr<detail::ListenerNodeBase> m_node;
};

// A provider body's handle on the container, one per build. Bodies take it by reference; it stays
// valid while any part of the body runs, also after the build was disposed (mounted() is then
// false and using it throws StateError "Cancelled", so a body that resumes too late ends without
// touching anything).
class Ref {
public:
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;

    // The provider's value; this build is disposed and rebuilt when it changes.
    template <typename P>
    decltype(auto) watch(const P &provider);
    // The provider's value, without subscribing.
    template <typename P>
    decltype(auto) read(const P &provider);
    // Calls callback(next) or callback(previous, next) at each change, for this build's life.
    template <typename P, typename F>
    void listen(const P &provider, F &&callback, bool fireImmediately = false);
    // Invalidates a provider, a family member or a whole family.
    template <typename P>
    void invalidate(const P &provider);
    void invalidateSelf();

    // Runs when this build is disposed: invalidated, rebuilt or dropped. At once when it already is.
    void onDispose(std::function<void()> callback);
    bool mounted() const;
    // Tripped when this build is disposed; the toolkit's awaitables give up on it.
    CancellationToken cancellation() const;
    // Keeps an auto-dispose provider alive while the link is open.
    [[nodiscard]] KeepAliveLink keepAlive();
    // Completes `duration` (500 ms) after the call, or fails with StateError "Cancelled" as soon
    // as this build is disposed.
    QCoro::Task<> debounce(std::chrono::milliseconds duration = std::chrono::milliseconds(500));

    ProviderContainer &container() const;

private:
    friend struct detail::BuildState;
    explicit Ref(detail::BuildState &state) : m_state(state) {}
    detail::ElementBase &self() const; // throws StateError "Cancelled" when disposed

    detail::BuildState &m_state;
};

namespace detail {

struct BuildState : std::enable_shared_from_this<BuildState> {
    explicit BuildState(ElementBase &owner) : element(&owner), container(&owner.container()), ref(*this) {}
    ElementBase *element; // null once this build is disposed
    ProviderContainer *container;
    Ref ref;
    CancellationToken token;
    std::vector<std::function<void()>> disposeCallbacks;
    std::vector<std::unique_ptr<ListenerNodeBase>> listeners;
    int keepAlive = 0;
};

} // namespace detail

// The root state scope: creates each provider's value at its first read and keeps it for its own
// life (auto-dispose providers only while somebody watches them). Overrides replace providers'
// bodies. dispose() (or destruction) disposes everything, latest first.
//
// Work that follows a change (rebuilding what is watched, rebuilding screens' scopes, releasing
// auto-dispose providers that nobody watches) runs at flush(), which the container posts to the
// event loop once per turn in which something happened; nothing else is scheduled, no timers.
class ProviderContainer {
public:
    explicit ProviderContainer(std::vector<Override> overrides = {});
    ProviderContainer(std::initializer_list<Override> overrides) : ProviderContainer(std::vector<Override>(overrides)) {}
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;

    // The provider's value (builds it when needed), without subscribing. For an auto-dispose
    // provider that nobody watches the value is released at the next flush. The reference stays
    // valid until the provider changes or is released.
    template <typename P>
    decltype(auto) read(const P &provider)
    {
        auto &element = provider.elementIn(*this);
        element.ensureFresh();
        if (!element.hasSubscribers())
            queueDisposeCheck(element);
        return P::valueOf(element);
    }

    // Calls callback(next) or callback(previous, next) at each change while the subscription lives.
    template <typename P, typename F>
    [[nodiscard]] ProviderSubscription listen(const P &provider, F &&callback, bool fireImmediately = false)
    {
        auto &element = provider.elementIn(*this);
        element.ensureFresh();
        return ProviderSubscription(detail::makeListener<P>(element, std::forward<F>(callback), fireImmediately));
    }

    // Invalidates a provider, a family member or a whole family (see ElementBase::markNeedsRebuild).
    template <typename P>
    void invalidate(const P &provider)
    {
        provider.invalidateIn(*this);
    }

    // Whether the provider (or family member) currently has a value in this container.
    template <typename P>
    bool exists(const P &provider) const
    {
        return provider.existsIn(*this);
    }

    // Runs the pending work now (the posted flush does the same).
    void flush();
    bool hasPendingWork() const;

    void dispose();
    bool isDisposed() const { return m_disposed; }
    // Expires when the container is disposed or destroyed. Work that uses the container again
    // after a wait keeps this across the wait instead of trusting a reference to the container:
    //   const std::weak_ptr<const void> alive = ref.lifetime();
    //   co_await request;
    //   if (alive.expired()) co_return; // the scope is gone, and `ref` with it
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

private:
    friend struct detail::Internal;
    friend class detail::ElementBase;
    friend class WatchScope;

    void checkAlive() const;
    void adopt(detail::ElementBase &element);
    void forget(detail::ElementBase &element);
    void queueRebuild(detail::ElementBase &element);
    void queueDisposeCheck(detail::ElementBase &element);
    void queueScope(WatchScope &scope);
    void unqueueScope(WatchScope &scope);
    void postFlush();
    void release(detail::ElementBase &element); // auto-disposal

    std::vector<Override> m_overrides;
    std::unordered_map<const void *, std::unique_ptr<detail::ElementBase>> m_elements;
    std::unordered_map<const void *, std::unique_ptr<detail::FamilyStoreBase>> m_families;
    detail::ElementBase *m_first = nullptr;
    detail::ElementBase *m_last = nullptr;
    std::vector<detail::ElementBase *> m_rebuilds;
    std::vector<detail::ElementBase *> m_disposeChecks;
    std::vector<WatchScope *> m_dirtyScopes;
    std::vector<WatchScope *> m_scopes;
    std::vector<detail::ElementBase *> m_batch; // reused by flush()
    std::vector<WatchScope *> m_scopeBatch;
    std::unique_ptr<QObject> m_context;
    bool m_flushPosted = false;
    bool m_flushing = false;
    bool m_disposed = false;
    std::shared_ptr<const void> m_lifetime = std::make_shared<char>(0);
};

namespace detail {

// What the provider kinds need from the container.
struct Internal {
    static const void *overrideBody(const ProviderContainer &c, const void *provider);
    static ElementBase *find(const ProviderContainer &c, const void *provider);
    static ElementBase &insert(ProviderContainer &c, const void *provider, std::unique_ptr<ElementBase> element);
    static FamilyStoreBase *findFamily(const ProviderContainer &c, const void *family);
    static FamilyStoreBase &insertFamily(ProviderContainer &c, const void *family, std::unique_ptr<FamilyStoreBase> store);
    // Registers a family member that its store now owns.
    static void adoptMember(ProviderContainer &c, FamilyStoreBase &store, ElementBase &element);
    static void invalidateFamily(ProviderContainer &c, const void *family);
    static void checkAlive(const ProviderContainer &c) { c.checkAlive(); }
};

} // namespace detail

// ---- Ref templates

template <typename P>
decltype(auto) Ref::watch(const P &provider)
{
    auto &me = self();
    auto &element = provider.elementIn(me.container());
    if (&element == &me)
        throw StateError("a provider cannot watch itself");
    element.ensureFresh();
    me.watchDependency(element, P::kNotifierOnly);
    return P::valueOf(element);
}

template <typename P>
decltype(auto) Ref::read(const P &provider)
{
    self();
    return m_state.container->read(provider);
}

template <typename P, typename F>
void Ref::listen(const P &provider, F &&callback, bool fireImmediately)
{
    auto &element = provider.elementIn(self().container());
    element.ensureFresh();
    m_state.listeners.push_back(detail::makeListener<P>(element, std::forward<F>(callback), fireImmediately));
}

template <typename P>
void Ref::invalidate(const P &provider)
{
    self();
    m_state.container->invalidate(provider);
}

} // namespace tk
