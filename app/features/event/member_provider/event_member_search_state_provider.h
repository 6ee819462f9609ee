/*
 * Tracks the progress of the last member action, from initial through loading to success or error.
 * Each setter stores its value and returns the state read back afterwards. The holder is
 * auto-disposed, so it is released when nothing watches it.
 */
#pragma once

#include <tk/state.h>

// Progress of the last member action (suspension or readmission).
enum class EventMemberState { initial, loading, success, error };

class EventMemberStateNotifier : public tk::StateNotifier<EventMemberState> {
public:
    EventMemberStateNotifier() : StateNotifier(EventMemberState::initial) {}
    EventMemberState setLoading() { return set(EventMemberState::loading); }
    EventMemberState setSuccess() { return set(EventMemberState::success); }
    EventMemberState setError() { return set(EventMemberState::error); }

private:
    // Returns what state() reads back after setState, rather than echoing the argument it was
    // given.
    EventMemberState set(EventMemberState next)
    {
        setState(next);
        return state();
    }
};

inline const auto eventMemberStateProvider = tk::StateNotifierProvider<EventMemberStateNotifier>::autoDispose(
    [](tk::Ref &) { return std::make_shared<EventMemberStateNotifier>(); });
