#pragma once

#include "tk/state/async_value.h"
#include "tk/state/provider_container.h"
#include "tk/state/state_notifier.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace tk {

namespace detail {

// ---- Elements of the provider kinds

template <typename T>
class ProviderElement final : public ElementBase {
public:
    using Body = std::function<T(Ref &)>;
    ProviderElement(ProviderContainer &c, bool autoDispose, Body body) : ElementBase(c, autoDispose), m_body(std::move(body)) {}
    const T &value() const { return *m_value; }
    const T *previous() const { return m_previous; }

protected:
    void build(Ref &ref, BuildReason) override
    {
        std::optional<T> next;
        next.emplace(m_body(ref));
        std::optional<T> old = std::exchange(m_value, std::move(next));
        if (old && wasBuiltBefore()) {
            m_previous = &*old;
            notify(false);
            m_previous = nullptr;
        }
    }
    void release() override { m_value.reset(); }

private:
    Body m_body;
    std::optional<T> m_value;
    const T *m_previous = nullptr;
};

template <typename N>
class NotifierElement final : public ElementBase {
public:
    using State = typename N::State;
    using Body = std::function<std::shared_ptr<N>(Ref &)>;
    NotifierElement(ProviderContainer &c, bool autoDispose, Body body) : ElementBase(c, autoDispose), m_body(std::move(body)) {}
    ~NotifierElement() override { NotifierElement::release(); }
    const State &value() const { return m_notifier->state(); }
    const State *previous() const { return m_previous; }
    const std::shared_ptr<N> &notifier() const { return m_notifier; }

protected:
    void build(Ref &ref, BuildReason) override
    {
        std::shared_ptr<N> next = m_body(ref);
        if (!next)
            throw StateError("a state-notifier provider must make a holder");
        std::shared_ptr<N> old = std::exchange(m_notifier, std::move(next));
        const int oldListener = std::exchange(m_listener, m_notifier->addListener([this](const State &previous, const State &) {
            m_previous = &previous;
            notify(true);
            m_previous = nullptr;
        }));
        if (old) {
            old->removeListener(oldListener);
            old->dispose();
            m_previous = &old->state();
            notify(false);
            m_previous = nullptr;
        }
    }
    void release() override
    {
        if (!m_notifier)
            return;
        m_notifier->removeListener(m_listener);
        m_notifier->dispose();
        m_notifier.reset();
    }

private:
    Body m_body;
    std::shared_ptr<N> m_notifier;
    int m_listener = 0;
    const State *m_previous = nullptr;
};

template <typename T>
class FutureElement;

// Runs one build's body. Everything it uses is held by value in this frame; the element is
// reached through the build, which forgets it when the build is disposed: a late result is
// dropped.
template <typename T>
QCoro::Task<> runFutureBody(std::shared_ptr<BuildState> build, std::function<QCoro::Task<T>(Ref &)> body)
{
    std::optional<T> data;
    std::exception_ptr error;
    try {
        data.emplace(co_await body(build->ref));
    } catch (...) {
        error = std::current_exception();
    }
    if (build->element)
        static_cast<FutureElement<T> *>(build->element)->complete(std::move(data), std::move(error));
}

template <typename T>
class FutureElement final : public ElementBase {
public:
    using Body = std::function<QCoro::Task<T>(Ref &)>;
    FutureElement(ProviderContainer &c, bool autoDispose, Body body) : ElementBase(c, autoDispose), m_body(std::move(body)) {}
    const AsyncValue<T> &value() const { return m_value; }
    const AsyncValue<T> *previous() const { return m_previous; }

    void complete(std::optional<T> data, std::exception_ptr error)
    {
        publish(error ? AsyncValue<T>::error(std::move(error)) : AsyncValue<T>::data(std::move(*data)));
    }

protected:
    void build(Ref &, BuildReason reason) override
    {
        if (wasBuiltBefore()) {
            AsyncValue<T> next = reason == BuildReason::DependencyChanged ? m_value.asReloading() : m_value.asRefreshing();
            // A build that replaces one that had not finished presents nothing new.
            const bool same = next.kind() == m_value.kind() && next.isRefreshing() == m_value.isRefreshing()
                && next.isReloading() == m_value.isReloading();
            if (!same)
                publish(std::move(next));
        }
        runFutureBody<T>(currentBuild(), m_body); // runs until its first wait; its task detaches
    }
    void release() override { m_value = AsyncValue<T>(); }

private:
    void publish(AsyncValue<T> next)
    {
        AsyncValue<T> old = std::exchange(m_value, std::move(next));
        m_previous = &old;
        notify(false);
        m_previous = nullptr;
    }

    Body m_body;
    AsyncValue<T> m_value;
    const AsyncValue<T> *m_previous = nullptr;
};

template <typename T>
QCoro::Task<T> readyTask(T value)
{
    co_return value;
}

// ---- Provider-like handles: what watch/read/listen/invalidate accept

// The value of an element, as read through a provider or a family member.
template <typename E>
struct ValueAccess {
    using Element = E;
    static constexpr bool kNotifierOnly = false;
    static decltype(auto) valueOf(E &e) { return e.value(); }
    static auto previousOf(E &e) { return e.previous(); }
};

// The holder object of a state-notifier element (`provider.notifier()`): watching it rebuilds
// only when the holder itself is replaced, not at each change of its state.
template <typename Source>
class NotifierSelector {
public:
    using Element = typename Source::Element;
    static constexpr bool kNotifierOnly = true;
    explicit NotifierSelector(Source source) : m_source(std::move(source)) {}
    Element &elementIn(ProviderContainer &c) const { return m_source.elementIn(c); }
    void invalidateIn(ProviderContainer &c) const { m_source.invalidateIn(c); }
    bool existsIn(const ProviderContainer &c) const { return m_source.existsIn(c); }
    static const auto &valueOf(Element &e) { return e.notifier(); }
    static auto previousOf(Element &e) { return static_cast<decltype(&e.notifier())>(nullptr); }

private:
    Source m_source;
};

template <typename Arg, typename Hash, typename Eq>
class FamilyStore final : public FamilyStoreBase {
public:
    std::unique_ptr<ElementBase> release(ElementBase *member) override
    {
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it->second.get() == member) {
                auto owned = std::move(it->second);
                members.erase(it);
                return owned;
            }
        }
        return nullptr;
    }
    void collect(std::vector<ElementBase *> &out) const override
    {
        for (const auto &entry : members)
            out.push_back(entry.second.get());
    }
    std::unordered_map<Arg, std::unique_ptr<ElementBase>, Hash, Eq> members;
};

template <typename F>
class FamilyMember;

// A family: one member per argument, created at its first read. Arguments are compared with Eq
// and hashed with Hash; a std::shared_ptr argument therefore compares by identity (two objects
// with equal contents are two members).
template <typename E, typename Arg, typename Hash = std::hash<Arg>, typename Eq = std::equal_to<Arg>>
class Family {
public:
    using Element = E;
    using Result = std::invoke_result_t<typename E::Body, Ref &>;
    using Body = std::function<Result(Ref &, Arg)>;
    using Member = FamilyMember<Family>;
    using Argument = Arg;

    Family(bool autoDispose, Body body) : m_autoDispose(autoDispose), m_body(std::move(body)) {}
    Family(const Family &) = delete;
    Family &operator=(const Family &) = delete;

    Member operator()(Arg arg) const { return Member(*this, std::move(arg)); }

    // Invalidates every member.
    void invalidateIn(ProviderContainer &c) const { Internal::invalidateFamily(c, this); }
    bool isAutoDispose() const { return m_autoDispose; }

    E *findIn(const ProviderContainer &c, const Arg &arg) const
    {
        auto *store = static_cast<Store *>(Internal::findFamily(c, this));
        if (!store)
            return nullptr;
        auto it = store->members.find(arg);
        return it == store->members.end() ? nullptr : static_cast<E *>(it->second.get());
    }
    E &memberIn(ProviderContainer &c, const Arg &arg) const
    {
        if (auto *e = findIn(c, arg))
            return *e;
        Internal::checkAlive(c);
        auto *store = static_cast<Store *>(Internal::findFamily(c, this));
        if (!store)
            store = static_cast<Store *>(&Internal::insertFamily(c, this, std::make_unique<Store>()));
        auto element = std::make_unique<E>(c, m_autoDispose, typename E::Body([this, arg](Ref &ref) { return m_body(ref, arg); }));
        E &result = *element;
        store->members.emplace(arg, std::move(element));
        Internal::adoptMember(c, *store, result);
        return result;
    }

private:
    using Store = FamilyStore<Arg, Hash, Eq>;
    bool m_autoDispose;
    Body m_body;
};

template <typename F>
class FamilyMember : public ValueAccess<typename F::Element> {
public:
    using Element = typename F::Element;
    FamilyMember(const F &family, typename F::Argument arg) : m_family(&family), m_arg(std::move(arg)) {}

    Element &elementIn(ProviderContainer &c) const { return m_family->memberIn(c, m_arg); }
    void invalidateIn(ProviderContainer &c) const
    {
        if (auto *e = m_family->findIn(c, m_arg))
            e->markNeedsRebuild(BuildReason::Invalidated);
    }
    bool existsIn(const ProviderContainer &c) const { return m_family->findIn(c, m_arg) != nullptr; }
    const typename F::Argument &argument() const { return m_arg; }

    // The member's holder (state-notifier families only).
    auto notifier() const { return NotifierSelector<FamilyMember>(*this); }

private:
    const F *m_family;
    typename F::Argument m_arg;
};

// A plain (not family) provider: the recipe object is the key.
template <typename E>
class Recipe : public ValueAccess<E> {
public:
    using Body = typename E::Body;
    Recipe(const Recipe &) = delete;
    Recipe &operator=(const Recipe &) = delete;

    E &elementIn(ProviderContainer &c) const
    {
        if (auto *e = Internal::find(c, this))
            return static_cast<E &>(*e);
        Internal::checkAlive(c);
        const auto *body = static_cast<const Body *>(Internal::overrideBody(c, this));
        return static_cast<E &>(Internal::insert(c, this, std::make_unique<E>(c, m_autoDispose, body ? *body : m_body)));
    }
    void invalidateIn(ProviderContainer &c) const
    {
        if (auto *e = Internal::find(c, this))
            e->markNeedsRebuild(BuildReason::Invalidated);
    }
    bool existsIn(const ProviderContainer &c) const { return Internal::find(c, this) != nullptr; }
    bool isAutoDispose() const { return m_autoDispose; }

    // A family of providers of this kind, one member per argument: `family<int>(body)` with a body
    // that also takes the argument.
    template <typename Arg, typename Hash = std::hash<Arg>, typename Eq = std::equal_to<Arg>>
    using Family = detail::Family<E, Arg, Hash, Eq>;
    template <typename Arg, typename Hash = std::hash<Arg>, typename Eq = std::equal_to<Arg>>
    static Family<Arg, Hash, Eq> family(typename Family<Arg, Hash, Eq>::Body body)
    {
        return Family<Arg, Hash, Eq>(false, std::move(body));
    }
    template <typename Arg, typename Hash = std::hash<Arg>, typename Eq = std::equal_to<Arg>>
    static Family<Arg, Hash, Eq> autoDisposeFamily(typename Family<Arg, Hash, Eq>::Body body)
    {
        return Family<Arg, Hash, Eq>(true, std::move(body));
    }

    // This provider with another body, in the container that is given the override.
    Override overrideWith(Body body) const { return Override(this, std::make_shared<const Body>(std::move(body))); }

protected:
    Recipe(bool autoDispose, Body body) : m_autoDispose(autoDispose), m_body(std::move(body)) {}

private:
    bool m_autoDispose;
    Body m_body;
};

// A plain recipe seen through a copyable handle (for notifier()).
template <typename R>
struct RecipeHandle {
    using Element = typename R::Element;
    const R *recipe;
    Element &elementIn(ProviderContainer &c) const { return recipe->elementIn(c); }
    void invalidateIn(ProviderContainer &c) const { recipe->invalidateIn(c); }
    bool existsIn(const ProviderContainer &c) const { return recipe->existsIn(c); }
};

} // namespace detail

// ---- The provider kinds
//
// Declare providers at namespace scope (inline const) or anywhere that outlives every container
// that uses them; the provider object is its own key. Bodies should capture nothing: what a body
// needs comes through its Ref (and its family argument).

// A computed value: services, derived values. Rebuilt when something it watches changes.
template <typename T>
class Provider : public detail::Recipe<detail::ProviderElement<T>> {
    using Base = detail::Recipe<detail::ProviderElement<T>>;

public:
    using Body = typename Base::Body;

    explicit Provider(Body body) : Base(false, std::move(body)) {}
    static Provider autoDispose(Body body) { return Provider(true, std::move(body)); }

    Override overrideWithValue(T value) const
    {
        return this->overrideWith([value = std::move(value)](Ref &) { return value; });
    }

private:
    Provider(bool autoDispose, Body body) : Base(autoDispose, std::move(body)) {}
};

// A provider of an observable holder N (derived from StateNotifier<S>). Watching the provider gives
// the state and follows its changes; `notifier()` gives the holder (std::shared_ptr<N>) to call
// its operations, and watching that follows only the replacement of the holder.
template <typename N>
class StateNotifierProvider : public detail::Recipe<detail::NotifierElement<N>> {
    using Base = detail::Recipe<detail::NotifierElement<N>>;

public:
    using Body = typename Base::Body;

    explicit StateNotifierProvider(Body body) : Base(false, std::move(body)) {}
    static StateNotifierProvider autoDispose(Body body) { return StateNotifierProvider(true, std::move(body)); }

    auto notifier() const { return detail::NotifierSelector<detail::RecipeHandle<StateNotifierProvider>>({this}); }

    Override overrideWithValue(std::shared_ptr<N> holder) const
    {
        return this->overrideWith([holder = std::move(holder)](Ref &) { return holder; });
    }

protected:
    StateNotifierProvider(bool autoDispose, Body body) : Base(autoDispose, std::move(body)) {}
};

// A state that is replaced from outside: `ref.read(p.notifier())->setState(v)`. Notifies only
// when the value changes (when T can be compared).
template <typename T>
class StateProvider : public StateNotifierProvider<StateController<T>> {
    using Base = StateNotifierProvider<StateController<T>>;

public:
    using InitialBody = std::function<T(Ref &)>;

    explicit StateProvider(InitialBody initial) : Base(false, wrap(std::move(initial))) {}
    static StateProvider autoDispose(InitialBody initial) { return StateProvider(true, std::move(initial)); }

private:
    StateProvider(bool autoDispose, InitialBody initial) : Base(autoDispose, wrap(std::move(initial))) {}
    static typename Base::Body wrap(InitialBody initial)
    {
        return [initial = std::move(initial)](Ref &ref) { return std::make_shared<StateController<T>>(initial(ref)); };
    }
};

// A value computed by a coroutine; watching it gives an AsyncValue<T>. The body
// `QCoro::Task<T>(tk::Ref &)` runs until its first wait when the provider is built; an exception
// it throws becomes the error value. Invalidation refreshes (previous value kept, marked
// refreshing); a changed dependency reloads (loading, previous value carried). The result of a
// build that was disposed meanwhile is dropped.
template <typename T>
class FutureProvider : public detail::Recipe<detail::FutureElement<T>> {
    using Base = detail::Recipe<detail::FutureElement<T>>;

public:
    using Body = typename Base::Body;

    explicit FutureProvider(Body body) : Base(false, std::move(body)) {}
    static FutureProvider autoDispose(Body body) { return FutureProvider(true, std::move(body)); }

    Override overrideWithValue(T value) const
    {
        return this->overrideWith([value = std::move(value)](Ref &) { return detail::readyTask<T>(value); });
    }

private:
    FutureProvider(bool autoDispose, Body body) : Base(autoDispose, std::move(body)) {}
};

} // namespace tk
