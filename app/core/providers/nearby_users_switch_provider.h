#pragma once

#include <tk/state.h>

enum class SwitchNearbyUsersState { unknown };

// Held by the network service for its whole life; nothing reads or changes its value.
class SwitchNearbyUsersStateStateNotifier : public tk::StateNotifier<SwitchNearbyUsersState> {
public:
    explicit SwitchNearbyUsersStateStateNotifier(SwitchNearbyUsersState initial = SwitchNearbyUsersState::unknown)
        : StateNotifier(initial)
    {
    }
};

inline const auto switchNearbyUsersStateProvider =
    tk::StateNotifierProvider<SwitchNearbyUsersStateStateNotifier>::autoDispose(
        [](tk::Ref &) { return std::make_shared<SwitchNearbyUsersStateStateNotifier>(SwitchNearbyUsersState::unknown); });
