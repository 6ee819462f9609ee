#pragma once

#include <tk/state.h>

// Progress of a support request: loading while it is being sent.
enum class ReportState { initial, loading };

class ReportStateNotifier : public tk::StateNotifier<ReportState> {
public:
    ReportStateNotifier() : StateNotifier(ReportState::initial) {}
    void setLoading() { setState(ReportState::loading); }
    void reset() { setState(ReportState::initial); }
};

inline const auto reportStateProvider = tk::StateNotifierProvider<ReportStateNotifier>::autoDispose(
    [](tk::Ref &) { return std::make_shared<ReportStateNotifier>(); });
