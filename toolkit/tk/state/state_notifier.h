#pragma once

#include <concepts>
#include <functional>
#include <utility>
#include <vector>

namespace tk {

// When a holder tells its watchers about setState(): only when the new state differs from the old
// one (operator==), or at every publication, even of an equal state.
enum class Notify { OnChange, Always };

// An observable holder of one state value with operations of its own (subclasses add them).
// Screens and providers observe it through a StateNotifierProvider; setState() replaces the state
// and notifies according to the holder's policy. The default policy is OnChange for states that
// can be compared and Always for the others.
//
//   class SingleEventButtonStateNotifier : public tk::StateNotifier<SingleEventButtonState> {
//   public:
//       SingleEventButtonStateNotifier() : StateNotifier(SingleEventButtonState::initial) {}
//       SingleEventButtonState setLoading() { setState(SingleEventButtonState::loading); return state(); }
//   };
template <typename S>
class StateNotifier {
public:
    using State = S;
    // previous is the state that was replaced, next the one now held.
    using Listener = std::function<void(const S &previous, const S &next)>;

    static constexpr Notify defaultPolicy() { return std::equality_comparable<S> ? Notify::OnChange : Notify::Always; }

    explicit StateNotifier(S initial, Notify policy = defaultPolicy()) : m_state(std::move(initial)), m_policy(policy) {}
    virtual ~StateNotifier() = default;
    StateNotifier(const StateNotifier &) = delete;
    StateNotifier &operator=(const StateNotifier &) = delete;

    const S &state() const { return m_state; }
    Notify notifyPolicy() const { return m_policy; }

    // Replaces the state; notifies the listeners unless the policy is OnChange and the new state
    // equals the old one.
    void setState(S next)
    {
        bool notify = true;
        if constexpr (std::equality_comparable<S>) {
            if (m_policy == Notify::OnChange && next == m_state)
                notify = false;
        }
        S previous = std::exchange(m_state, std::move(next));
        if (notify)
            notifyListeners(previous);
    }

    // False once the provider that made this holder has let it go. The holder keeps working for
    // whoever still holds it, but nobody watches it any more.
    bool mounted() const { return m_mounted; }

    // Low-level observation, used by the state container; returns an id for removeListener().
    int addListener(Listener listener)
    {
        const int id = m_nextId++;
        // While listeners run, new ones wait aside so that the running one is never moved.
        (m_notifying ? m_added : m_listeners).push_back({id, std::move(listener)});
        return id;
    }
    void removeListener(int id)
    {
        for (auto *list : {&m_listeners, &m_added}) {
            for (auto &entry : *list) {
                if (entry.id != id)
                    continue;
                entry.id = 0; // dropped by compact(): it may be the listener that is running
            }
        }
        if (m_notifying == 0)
            compact();
    }

    // Called by the container when the providing element is disposed. Subclasses that own
    // resources release them here and call the base.
    virtual void dispose() { m_mounted = false; }

private:
    struct Entry {
        int id;
        Listener listener;
    };

    void notifyListeners(const S &previous)
    {
        ++m_notifying;
        // By index: a listener may add or remove listeners while this runs.
        for (std::size_t i = 0; i < m_listeners.size(); ++i) {
            if (m_listeners[i].id != 0)
                m_listeners[i].listener(previous, m_state);
        }
        if (--m_notifying == 0)
            compact();
    }
    void compact()
    {
        std::erase_if(m_listeners, [](const Entry &e) { return e.id == 0; });
        for (auto &entry : m_added) {
            if (entry.id != 0)
                m_listeners.push_back(std::move(entry));
        }
        m_added.clear();
    }

    S m_state;
    Notify m_policy;
    bool m_mounted = true;
    int m_nextId = 1;
    int m_notifying = 0;
    std::vector<Entry> m_listeners;
    std::vector<Entry> m_added;
};

// The holder of a StateProvider: its state is replaced from outside.
template <typename S>
class StateController : public StateNotifier<S> {
public:
    using StateNotifier<S>::StateNotifier;
};

} // namespace tk
