#pragma once

#include "core/services/storage/key_value_storage_service.h"

#include <tk/state.h>

// The application's one store. Its own body builds a store whose box was never opened; start-up
// overrides it with the store it has opened.
inline const auto storageServiceProvider = tk::Provider<std::shared_ptr<StorageService>>(
    [](tk::Ref &) -> std::shared_ptr<StorageService> { return std::make_shared<KeyValueStorageService>(); });
