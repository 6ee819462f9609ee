#pragma once

#include "core/services/storage/storage_service.h"

#include <memory>

// Writes that the caller does not wait for: each starts at once and finishes on its own, in the
// order they were started; a failing one is dropped.
QCoro::Task<> storeDetached(std::shared_ptr<StorageService> storage, QString key, nlohmann::json value);
// The same for a map given as its JSON text (StorageService::setMapText).
QCoro::Task<> storeMapTextDetached(std::shared_ptr<StorageService> storage, QString key, QByteArray text);
QCoro::Task<> removeDetached(std::shared_ptr<StorageService> storage, QString key);
