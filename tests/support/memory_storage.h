/*
 * Keeps each key's JSON value in an ordered map in memory. get returns a null json for a missing
 * key, and remove of a missing key does nothing. While failWrites is set, each set throws
 * StorageError before changing anything, but removes still succeed.
 */
#pragma once

// A StorageService held in memory, whose writes can be made to fail.

#include "core/services/storage/storage_service.h"

#include <map>

class MemoryStorage : public StorageService {
public:
    std::map<QString, nlohmann::json> values;
    bool failWrites = false;

    QCoro::Task<> init() override { co_return; }
    nlohmann::json get(const QString &key) const override
    {
        const auto it = values.find(key);
        return it == values.end() ? nlohmann::json() : it->second;
    }
    bool has(const QString &key) const override { return values.count(key) != 0; }
    QCoro::Task<> set(QString key, nlohmann::json value) override
    {
        if (failWrites)
            throw StorageError(QStringLiteral("The box is not writable"));
        values[key] = std::move(value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.erase(key);
        co_return;
    }
};
