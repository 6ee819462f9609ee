#pragma once

#include <tk/state.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <chrono>

// The wait every page load makes before it calls the back end: completes 500 ms after the call,
// or fails with tk::StateError "Cancelled" when the provider's build is disposed first
// (invalidated, rebuilt or dropped). So a burst of invalidations costs one request per page.
struct RefDebounceExtension {
    static constexpr std::chrono::milliseconds kDelay{500};
    static QCoro::Task<> debounce(tk::Ref &ref) { return ref.debounce(kDelay); }
};
