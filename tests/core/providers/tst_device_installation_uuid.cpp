/*
 * Tests DeviceInstallationUuidProvider against a file-backed key-value store in a temporary
 * directory and against an in-memory store. The first test generates an identifier, checks its
 * version-4 UUID form and the two console lines that report it, then reopens the store from the
 * same directory to show the value is kept and nothing is generated or printed again. The other
 * tests cover a stored value that is not text and a store whose writes fail.
 */
#include "core/providers/device_installation_uuid_provider.h"
#include "core/services/storage/key_value_storage_service.h"
#include "core/utils/console.h"

#include "await_task.h"
#include "memory_storage.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestDeviceInstallationUuid : public QObject {
    Q_OBJECT
private slots:
    void generatedOnceAndKeptAcrossRestarts()
    {
        QTemporaryDir home;
        QString first;
        {
            auto store = std::make_shared<KeyValueStorageService>(home.path());
            awaitTask(store->init());
            DeviceInstallationUuidProvider provider(store);
            ConsoleTap console;
            // generateDeviceInstallationUuid reports true here, when it stores a new value, and
            // false when a value already exists or storing fails.
            QVERIFY(awaitTask(provider.generateDeviceInstallationUuid()));
            first = awaitTask(provider.getOrGenerateDeviceInstallationUuid());
            QCOMPARE(console.lines, (QStringList{"uuid generated: " + first, "saved uuid: " + first}));
            // Lower-case version-4 UUID: the third group starts with 4 and the fourth with 8, 9, a
            // or b.
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                        .match(first).hasMatch());
        }
        auto store = std::make_shared<KeyValueStorageService>(home.path());
        awaitTask(store->init());
        DeviceInstallationUuidProvider provider(store);
        ConsoleTap console;
        // A fresh provider over the same directory finds the saved value, so nothing new is
        // generated.
        QVERIFY(!awaitTask(provider.generateDeviceInstallationUuid()));
        QCOMPARE(awaitTask(provider.getOrGenerateDeviceInstallationUuid()), first);
        QVERIFY(console.lines.isEmpty());
        // newIdentifier makes a new value rather than returning the stored one.
        QVERIFY(DeviceInstallationUuidProvider::newIdentifier() != first);
    }

    void valueThatIsNotTextIsReplaced()
    {
        auto store = std::make_shared<MemoryStorage>();
        // An object under the key is not taken as an identifier: get reports none and
        // getOrGenerate overwrites it with a new text value.
        store->values["deviceInstallationUuidKey"] = nlohmann::json::object();
        DeviceInstallationUuidProvider provider(store);
        QVERIFY(!awaitTask(provider.getDeviceInstallationUuid()));
        const QString uuid = awaitTask(provider.getOrGenerateDeviceInstallationUuid());
        QCOMPARE(store->values["deviceInstallationUuidKey"], nlohmann::json(uuid.toStdString()));
    }

    void failedStoreFails()
    {
        auto store = std::make_shared<MemoryStorage>();
        store->failWrites = true;
        DeviceInstallationUuidProvider provider(store);
        ConsoleTap console;
        QVERIFY(!awaitTask(provider.generateDeviceInstallationUuid()));
        QVERIFY(console.lines.contains(QStringLiteral("The box is not writable")));
        try {
            // With writes failing, getOrGenerate throws std::runtime_error instead of returning an
            // unsaved value, and the store stays empty.
            awaitTask(provider.getOrGenerateDeviceInstallationUuid());
            QFAIL("no failure");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Failed to generate device installation uuid"));
        }
        QVERIFY(store->values.empty());
    }
};

QTEST_GUILESS_MAIN(TestDeviceInstallationUuid)
#include "tst_device_installation_uuid.moc"
