#pragma once

#include <tk/state.h>

// The event screen's start/pause button. Each holder notifies only when its value changes.

// The progress of the last start or pause press.
enum class SingleEventButtonState { initial, loading, success, error };

class SingleEventButtonStateNotifier : public tk::StateNotifier<SingleEventButtonState> {
public:
    SingleEventButtonStateNotifier() : StateNotifier(SingleEventButtonState::initial) {}
    SingleEventButtonState setLoading() { return set(SingleEventButtonState::loading); }
    SingleEventButtonState setSuccess() { return set(SingleEventButtonState::success); }
    SingleEventButtonState setError() { return set(SingleEventButtonState::error); }

private:
    SingleEventButtonState set(SingleEventButtonState value)
    {
        setState(value);
        return state();
    }
};

// Which button is shown: put_online the start button, put_offline the pause button, subscribe none
// yet.
enum class SingleEventTypeState { unknown, subscribe, put_online, put_offline };

class SingleEventTypeStateNotifier : public tk::StateNotifier<SingleEventTypeState> {
public:
    SingleEventTypeStateNotifier() : StateNotifier(SingleEventTypeState::subscribe) {}
    SingleEventTypeState setPutOnline() { return set(SingleEventTypeState::put_online); }
    SingleEventTypeState setPutOffline() { return set(SingleEventTypeState::put_offline); }

private:
    SingleEventTypeState set(SingleEventTypeState value)
    {
        setState(value);
        return state();
    }
};

// Whether the button can be pressed.
enum class ButtonAdminStatusState { enabled, disabled };

class ButtonAdminStatusStateNotifier : public tk::StateNotifier<ButtonAdminStatusState> {
public:
    ButtonAdminStatusStateNotifier() : StateNotifier(ButtonAdminStatusState::disabled) {}
    ButtonAdminStatusState enable() { return set(ButtonAdminStatusState::enabled); }
    ButtonAdminStatusState disable() { return set(ButtonAdminStatusState::disabled); }

private:
    ButtonAdminStatusState set(ButtonAdminStatusState value)
    {
        setState(value);
        return state();
    }
};

// Released when no screen watches them, so every opening of the event screen starts afresh.
inline const auto singleEventButtonStateProvider = tk::StateNotifierProvider<SingleEventButtonStateNotifier>::autoDispose(
    [](tk::Ref &) { return std::make_shared<SingleEventButtonStateNotifier>(); });
inline const auto singleEventTypeStateProvider = tk::StateNotifierProvider<SingleEventTypeStateNotifier>::autoDispose(
    [](tk::Ref &) { return std::make_shared<SingleEventTypeStateNotifier>(); });
inline const auto buttonAdminStatusProvider = tk::StateNotifierProvider<ButtonAdminStatusStateNotifier>::autoDispose(
    [](tk::Ref &) { return std::make_shared<ButtonAdminStatusStateNotifier>(); });
