/*
 * Runs the store's set, setMapText and remove as coroutines that drop any failure; each frame
 * keeps its own shared pointer, so the store lives until the write ends.
 */
#include "core/services/storage/detached_writes.h"

QCoro::Task<> storeDetached(std::shared_ptr<StorageService> storage, QString key, nlohmann::json value)
{
    try {
        co_await storage->set(std::move(key), std::move(value));
    } catch (...) {
    }
}

QCoro::Task<> storeMapTextDetached(std::shared_ptr<StorageService> storage, QString key, QByteArray text)
{
    try {
        co_await storage->setMapText(std::move(key), std::move(text));
    } catch (...) {
    }
}

QCoro::Task<> removeDetached(std::shared_ptr<StorageService> storage, QString key)
{
    try {
        co_await storage->remove(std::move(key));
    } catch (...) {
    }
}
