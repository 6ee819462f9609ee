#pragma once

#include <tk/state.h>

#include <QStringList>

// The gender names the member query asks for: all of them.
extern const QStringList filterEvents;
extern const QStringList &filterEventState;

class FilterEventMemberStateNotifier : public tk::StateNotifier<QStringList> {
public:
    FilterEventMemberStateNotifier() : StateNotifier(filterEventState) {}
};

inline const auto filterEventMemberStateProvider = tk::StateNotifierProvider<FilterEventMemberStateNotifier>(
    [](tk::Ref &) { return std::make_shared<FilterEventMemberStateNotifier>(); });
