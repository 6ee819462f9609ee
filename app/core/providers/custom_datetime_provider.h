/*
 * Shares one immutable date formatter across the app through a provider of a const pointer.
 */
#pragma once

#include "core/providers/custom_datetime.h"

#include <tk/state.h>

#include <memory>

inline const auto currentDeviceDateFormat =
    tk::Provider<std::shared_ptr<const CustomDatetime>>([](tk::Ref &) { return std::make_shared<const CustomDatetime>(); });
