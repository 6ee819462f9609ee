/*
 * Reads, creates and stores the installation identifier in the key-value store under one key.
 * getOrGenerate reads first, generates and stores when nothing is found, then reads back what was
 * stored, so what it returns is the stored value. Read and store failures are printed to the
 * console and turned into none or false.
 */
#include "core/providers/device_installation_uuid_provider.h"

#include "core/utils/console.h"

#include <QUuid>

#include <stdexcept>

namespace {

// Rethrows the stored exception to reach its message; anything not derived from std::exception
// reads "unknown failure".
QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace

DeviceInstallationUuidProvider::DeviceInstallationUuidProvider(std::shared_ptr<StorageService> storage)
    : storage(std::move(storage))
{
}

QString DeviceInstallationUuidProvider::newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

std::optional<QString> DeviceInstallationUuidProvider::storedDeviceInstallationUuid() const
{
    try {
        // A null store or any exception while reading gives none.
        return storage ? storage->getText(QString::fromLatin1(kStorageKey)) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> DeviceInstallationUuidProvider::getDeviceInstallationUuid()
{
    const std::shared_ptr<StorageService> store = storage;
    const QString key = QString::fromLatin1(kStorageKey);
    try {
        if (!store->has(key))
            co_return std::nullopt;
        const nlohmann::json value = store->get(key);
        // A stored JSON null counts as no identifier, like an absent key.
        if (value.is_null())
            co_return std::nullopt;
        // Any other kind is thrown so that the catch below prints it, after which none is
        // returned.
        if (!value.is_string())
            throw StorageError(QStringLiteral("The stored device installation uuid is not a text"));
        co_return QString::fromStdString(value.get<std::string>());
    } catch (...) {
        printToConsole(failureText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> DeviceInstallationUuidProvider::generateDeviceInstallationUuid()
{
    const std::shared_ptr<StorageService> store = storage;
    // An unreadable store also yields none here, so generation is then attempted.
    const std::optional<QString> existing = co_await getDeviceInstallationUuid();
    if (existing)
        co_return false;
    try {
        const QString uuid = newIdentifier();
        printToConsole(QStringLiteral("uuid generated: ") + uuid);
        co_await store->set(QString::fromLatin1(kStorageKey), nlohmann::json(uuid.toStdString()));
        printToConsole(QStringLiteral("saved uuid: ") + uuid);
        co_return true;
    } catch (...) {
        printToConsole(failureText(std::current_exception()));
        printToConsole(QStringLiteral("    at DeviceInstallationUuidProvider.generateDeviceInstallationUuid"));
    }
    co_return false;
}

QCoro::Task<QString> DeviceInstallationUuidProvider::getOrGenerateDeviceInstallationUuid()
{
    const std::optional<QString> existing = co_await getDeviceInstallationUuid();
    if (existing)
        co_return *existing;
    const bool generated = co_await generateDeviceInstallationUuid();
    if (generated) {
        // Reads back rather than returning the generated text, so the caller gets what the store
        // now holds.
        const std::optional<QString> stored = co_await getDeviceInstallationUuid();
        if (stored)
            co_return *stored;
    }
    // Reached when generation reported false (the write failed, or an identifier appeared between
    // the two reads) or when the read-back found none.
    throw std::runtime_error("Failed to generate device installation uuid");
}
