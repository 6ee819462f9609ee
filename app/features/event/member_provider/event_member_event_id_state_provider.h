#pragma once

#include <tk/state.h>

// The event whose members are listed; -1 until an event screen sets it (setState).
class EventMemberIdStateNotifier : public tk::StateNotifier<qint64> {
public:
    EventMemberIdStateNotifier() : StateNotifier(-1) {}
};

inline const auto eventMemberIdStateProvider = tk::StateNotifierProvider<EventMemberIdStateNotifier>(
    [](tk::Ref &) { return std::make_shared<EventMemberIdStateNotifier>(); });
