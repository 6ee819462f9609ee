/*
 * Holds the readmission send's progress: setLoading and reset switch the notifier between its two
 * states, and the provider creates it at initial.
 */
#pragma once

#include <tk/state.h>

// Progress of a readmission request: loading while it is being sent.
enum class ReadmissionState { initial, loading };

class ReadmissionStateNotifier : public tk::StateNotifier<ReadmissionState> {
public:
    ReadmissionStateNotifier() : StateNotifier(ReadmissionState::initial) {}
    void setLoading() { setState(ReadmissionState::loading); }
    void reset() { setState(ReadmissionState::initial); }
};

inline const auto readmissionStateProvider = tk::StateNotifierProvider<ReadmissionStateNotifier>::autoDispose(
    [](tk::Ref &) { return std::make_shared<ReadmissionStateNotifier>(); });
