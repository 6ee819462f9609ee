#pragma once

#include "tk/export.h"

#include "tk/state/provider_container.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace tk {

// The widget side of the container. A screen owns one WatchScope; what it watches during a build
// is followed, and a change of any of it schedules one call of the rebuild callback at the
// container's next flush (several changes in one turn: one rebuild). Each rebuild starts from
// nothing: what the callback no longer watches is let go (and an auto-dispose provider that
// nobody watches any more is released after the turn, so one that is watched again by the same
// rebuild stays).
//
//   class EventScreen : public QWidget {
//       tk::WatchScope m_scope{container, [this] { build(); }};
//       void build() { const auto &event = m_scope.watch(singleEventProvider(m_identifier)); ... }
//   };
//
// listen() subscriptions live as long as the scope (they are not reset by rebuilds).
class TK_EXPORT WatchScope : private detail::Subscriber {
public:
    WatchScope(ProviderContainer &container, std::function<void()> rebuild);
    ~WatchScope();
    WatchScope(const WatchScope &) = delete;
    WatchScope &operator=(const WatchScope &) = delete;

    template <typename P>
    decltype(auto) watch(const P &provider)
    {
        auto &element = provider.elementIn(container());
        element.ensureFresh();
        if (!element.hasSubscriber(this))
            m_watched.push_back(&element);
        element.addSubscriber(this, P::kNotifierOnly);
        return P::valueOf(element);
    }
    template <typename P>
    decltype(auto) read(const P &provider)
    {
        return container().read(provider);
    }
    template <typename P, typename F>
    void listen(const P &provider, F &&callback, bool fireImmediately = false)
    {
        auto &element = provider.elementIn(container());
        element.ensureFresh();
        m_listeners.push_back(detail::makeListener<P>(element, std::forward<F>(callback), fireImmediately));
    }
    template <typename P>
    void invalidate(const P &provider)
    {
        container().invalidate(provider);
    }

    // Lets go of what was watched and runs the callback now.
    void rebuild();
    bool isDirty() const { return m_dirty; }
    int watchedCount() const { return int(m_watched.size()); }
    // Throws StateError when the container is gone.
    ProviderContainer &container() const;

private:
    friend class ProviderContainer;
    void sourceChanged(detail::ElementBase &source) override;
    void sourceDisposed(detail::ElementBase &source) override;
    void unwatchAll();

    ProviderContainer *m_container;
    std::function<void()> m_rebuild;
    std::vector<detail::ElementBase *> m_watched;
    std::vector<std::unique_ptr<detail::ListenerNodeBase>> m_listeners;
    bool *m_destroyed = nullptr; // set while the callback runs
    bool m_dirty = false;
    bool m_queued = false;
    bool m_rebuilding = false;
};

// The root state scope as a widget: owns the container (with its overrides) and shows one child,
// the application's root view, filling it.
class TK_EXPORT ProviderScope : public QWidget {
    Q_OBJECT
public:
    explicit ProviderScope(std::vector<Override> overrides = {}, QWidget *parent = nullptr);
    ~ProviderScope() override;

    ProviderContainer &container() { return *m_container; }
    // Takes ownership of `child` (replacing the one before).
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // The container of the nearest ProviderScope above `widget` (itself included); without one,
    // the container of the most recently created ProviderScope that still exists; null if none.
    static ProviderContainer *containerFor(const QWidget *widget);

private:
    std::unique_ptr<ProviderContainer> m_container;
    QWidget *m_child = nullptr;
};

// A widget that builds itself from providers: build() watches what it shows and runs again
// whenever any of it changes. Call rebuild() once at the end of the subclass's constructor for
// the first build.
class TK_EXPORT ConsumerWidget : public QWidget {
    Q_OBJECT
public:
    // The container is `container`, or that of ProviderScope::containerFor(parent).
    explicit ConsumerWidget(QWidget *parent = nullptr, ProviderContainer *container = nullptr);
    ~ConsumerWidget() override;

    WatchScope &ref() { return *m_scope; }
    void rebuild() { m_scope->rebuild(); }

protected:
    virtual void build() = 0;

private:
    std::unique_ptr<WatchScope> m_scope;
};

} // namespace tk
