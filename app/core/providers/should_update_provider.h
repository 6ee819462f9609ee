#pragma once

#include <tk/state.h>

// Whether the console must be updated before it can be used. Nothing sets it: it stays false.
class ShouldUpdateProvider : public tk::StateNotifier<bool> {
public:
    ShouldUpdateProvider() : tk::StateNotifier<bool>(false) {}
};

inline const auto shouldUpdateProvider =
    tk::StateNotifierProvider<ShouldUpdateProvider>([](tk::Ref &) { return std::make_shared<ShouldUpdateProvider>(); });
