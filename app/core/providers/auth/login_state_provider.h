/*
 * Tracks sign-in progress for the login screen with setters that publish a new LoginState, plus a
 * verification state that stays initial; both providers are declared autoDispose.
 */
#pragma once

#include <tk/state.h>

// Progress of one sign-in attempt, shown on the login screen's buttons.
enum class LoginState { initial, loading, success, error };

class LoginStateNotifier : public tk::StateNotifier<LoginState> {
public:
    LoginStateNotifier() : StateNotifier(LoginState::initial) {}
    LoginState setLoading() { return set(LoginState::loading); }
    LoginState setSuccess() { return set(LoginState::success); }
    LoginState setError() { return set(LoginState::error); }

private:
    // Returns state() after setState rather than next, so callers get the value the notifier
    // actually holds.
    LoginState set(LoginState next)
    {
        setState(next);
        return state();
    }
};

inline const auto loginStateProvider = tk::StateNotifierProvider<LoginStateNotifier>::autoDispose(
    [](tk::Ref &) { return std::make_shared<LoginStateNotifier>(); });

// Only initial and loading exist; the notifier below is built at initial.
enum class VerifyLoginState { initial, loading };

// Watched by the login screen; nothing changes it.
class VerifyLoginStateNotifier : public tk::StateNotifier<VerifyLoginState> {
public:
    VerifyLoginStateNotifier() : StateNotifier(VerifyLoginState::initial) {}
};

inline const auto verifyLoginStateProvider = tk::StateNotifierProvider<VerifyLoginStateNotifier>::autoDispose(
    [](tk::Ref &) { return std::make_shared<VerifyLoginStateNotifier>(); });
