/*
 * Finds the secure-storage plugin's library next to the program, loads it and asks its exported
 * entry for the platform key store.
 */
#include "tk/platform/key_store.h"

#include "tk/engine.h"

#include <QCoreApplication>
#include <QLibrary>

namespace tk {

KeyStore *KeyStore::platform()
{
    // A function-local static is initialised once, on the first call, so a failure is remembered
    // as well and later calls return null without trying again.
    static KeyStore *const store = []() -> KeyStore * {
        const QString programDir = QCoreApplication::applicationDirPath();
        const QString path = Engine::findLibrary(programDir, QStringLiteral("SecureStoragePlugin"));
        if (path.isEmpty()) {
            qWarning("the key store's library was not found (looked in: %s)",
                     qPrintable(Engine::libraryFolders(programDir).join(QStringLiteral(", "))));
            return nullptr;
        }
        // Stays loaded for the rest of the process.
        QLibrary library(path);
        if (!library.load()) {
            qWarning("the key store's library could not be loaded: %s", qPrintable(library.errorString()));
            return nullptr;
        }
        auto entry = reinterpret_cast<KeyStore *(*)()>(library.resolve(kPlatformKeyStoreEntry));
        if (!entry) {
            qWarning("%s has no entry %s", qPrintable(path), kPlatformKeyStoreEntry);
            return nullptr;
        }
        // The store comes from the library; nothing here deletes it, and the protected destructor
        // keeps callers from deleting it.
        return entry();
    }();
    return store;
}

} // namespace tk
