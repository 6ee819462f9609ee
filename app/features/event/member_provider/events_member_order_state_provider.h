/*
 * Holds the sort key of the member query, starting at "date". The page loader watches it, so
 * setting a new key rebuilds the member pages.
 */
#pragma once

#include <tk/state.h>

#include <QString>

// The sort key of the member query.
class EventMembersOrderStateNotifier : public tk::StateNotifier<QString> {
public:
    EventMembersOrderStateNotifier() : StateNotifier(QStringLiteral("date")) {}
};

inline const auto eventMembersOrderStateProvider = tk::StateNotifierProvider<EventMembersOrderStateNotifier>(
    [](tk::Ref &) { return std::make_shared<EventMembersOrderStateNotifier>(); });
