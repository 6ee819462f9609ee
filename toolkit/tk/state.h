#pragma once

// The state container: providers, their container and the widget-side binding.
//
// Declaring providers (at namespace scope, in the source file the feature names):
//
//   inline const auto themeModeProvider = tk::StateProvider<tk::ThemeMode>([](tk::Ref &ref) {
//       return themeFromStore(*ref.read(storageServiceProvider));
//   });
//   inline const auto currentUserProvider = tk::StateNotifierProvider<CurrentUserNotifier>([](tk::Ref &ref) {
//       return std::make_shared<CurrentUserNotifier>(ref.watch(sessionProvider), ref.watch(httpServiceProvider));
//   });
//   inline const auto paginatedAdminEventsProvider =
//       tk::FutureProvider<PaginatedResponseEvents>::family<int>([](tk::Ref &ref, int pageIndex) {
//           return AdminEventProvider(ref, pageIndex).getPaginatedResponse(); // a coroutine
//       });
//   // Keyed by identity: two identifiers with equal ids are two members.
//   inline const auto singleEventProvider =
//       tk::FutureProvider<std::optional<Event>>::autoDisposeFamily<std::shared_ptr<const EventIdentifier>>(...);
//
// Using them:
//
//   tk::ProviderContainer container{storageServiceProvider.overrideWithValue(store)};
//   container.read(themeModeProvider);                          // the state, no subscription
//   container.read(themeModeProvider.notifier())->setState(tk::ThemeMode::Dark);
//   container.invalidate(paginatedAdminEventsProvider);         // the whole family
//   const auto &page = scope.watch(paginatedAdminEventsProvider(0)); // tk::AsyncValue<...>
//
// Inside a body, `co_await ref.debounce();` waits 500 ms, or fails with StateError "Cancelled"
// when the build is disposed first (invalidated, rebuilt or dropped).

#include "tk/state/async_value.h"
#include "tk/state/errors.h"
#include "tk/state/provider_container.h"
#include "tk/state/providers.h"
#include "tk/state/state_notifier.h"
#include "tk/state/watch_scope.h"
