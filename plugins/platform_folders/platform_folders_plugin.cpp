/*
 * Answers each folder method with a writable folder path, creating the folder first. handleCall
 * matches the method name against kFolders, and answer resolves the path. The path comes from
 * QStandardPaths, or, when a test root is set, is the entry's test name inside that root.
 */
#include "platform_folders_plugin.h"

#include <tk/platform/platform_folders.h>

#include <QDir>
#include <QStandardPaths>

namespace ch = tk::platform_folders_channel;

namespace {

// One root for the whole process, shared by every plugin instance and set through
// setRootForTesting.
QString &testRoot()
{
    static QString root;
    return root;
}

struct Folder {
    const char *method;
    QStandardPaths::StandardLocation location;
    const char *testName;
};

constexpr Folder kFolders[] = {
    {ch::kDocuments, QStandardPaths::DocumentsLocation, "Documents"},
    {ch::kSupport, QStandardPaths::AppDataLocation, "Application Support"},
    {ch::kCache, QStandardPaths::CacheLocation, "Caches"},
    {ch::kTemporary, QStandardPaths::TempLocation, "tmp"},
};

tk::MethodResult answer(const Folder &folder)
{
    // Example: with the root set to root and the cache method called, the path becomes
    // root/Caches.
    const QString path = testRoot().isEmpty() ? QStandardPaths::writableLocation(folder.location)
                                              : QDir(testRoot()).filePath(QLatin1String(folder.testName));
    if (path.isEmpty())
        return tk::MethodResult::error(QString::fromLatin1(ch::kErrorUnavailable),
                                       QStringLiteral("The platform names no folder for %1").arg(QLatin1String(folder.method)));
    // mkpath also creates missing parents and succeeds when the folder already exists, so repeated
    // calls answer the same path.
    if (!QDir().mkpath(path))
        return tk::MethodResult::error(QString::fromLatin1(ch::kErrorUnavailable),
                                       QStringLiteral("The folder %1 cannot be created").arg(path));
    // The answer is made absolute and cleaned, so a relative test root still yields a full path.
    return tk::MethodResult::success(QDir::cleanPath(QDir(path).absolutePath()));
}

} // namespace

void PlatformFoldersPlugin::registerWithRegistrar(tk::PluginRegistrar *registrar)
{
    if (!registrar)
        return;
    registrar->keep(new PlatformFoldersPlugin(registrar->messenger()));
}

void PlatformFoldersPlugin::setRootForTesting(const QString &root) { testRoot() = root; }

PlatformFoldersPlugin::PlatformFoldersPlugin(tk::BinaryMessenger &messenger, QObject *parent)
    : MethodPlugin(messenger, ch::kName, parent)
{
}

void PlatformFoldersPlugin::handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result)
{
    for (const Folder &folder : kFolders) {
        if (call.method == QLatin1String(folder.method)) {
            result(answer(folder));
            return;
        }
    }
    result(tk::MethodResult::notImplemented());
}

// The entry through which the engine registers the plugin when it loads this library.
TK_PLUGIN_ENTRY(PlatformFoldersPlugin)
