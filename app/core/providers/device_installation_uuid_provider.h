#pragma once

#include "core/services/storage/storage_service_provider.h"

#include <tk/state.h>

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// The installation's one random identifier (a version-4 UUID in lower case), created once and
// kept in the key-value store. The back end receives it whenever this console puts an event
// online.
class DeviceInstallationUuidProvider {
public:
    static constexpr const char *kStorageKey = "deviceInstallationUuidKey";

    explicit DeviceInstallationUuidProvider(std::shared_ptr<StorageService> storage);

    // The stored identifier; none when there is none, when the stored value is not a text or when
    // the store cannot be read (the failure is written to the console).
    QCoro::Task<std::optional<QString>> getDeviceInstallationUuid();
    // The stored identifier as the open box holds it now, without waiting; none when there is none
    // or it is not a text.
    std::optional<QString> storedDeviceInstallationUuid() const;
    // True when it generated and stored a new identifier; false when one exists already or the
    // new one could not be stored.
    QCoro::Task<bool> generateDeviceInstallationUuid();
    // The stored identifier, generated first when there is none. Fails with std::runtime_error
    // "Failed to generate device installation uuid" when none can be had.
    QCoro::Task<QString> getOrGenerateDeviceInstallationUuid();

    // A new random identifier in the stored form.
    static QString newIdentifier();

    std::shared_ptr<StorageService> storage;
};

inline const auto deviceInstallationUuidProvider = tk::Provider<std::shared_ptr<DeviceInstallationUuidProvider>>(
    [](tk::Ref &ref) { return std::make_shared<DeviceInstallationUuidProvider>(ref.read(storageServiceProvider)); });
