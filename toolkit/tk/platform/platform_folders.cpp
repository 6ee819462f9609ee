/*
 * Asks the platform-folders channel for one folder per public method. Each public method passes
 * its channel method name to folder(), which runs platform::invoke with no arguments. folder()
 * accepts only an answer that is a text holding an absolute path.
 */
#include "tk/platform/platform_folders.h"

#include <QDir>

namespace tk {

namespace ch = platform_folders_channel;

PlatformFolders::PlatformFolders(BinaryMessenger &messenger) : m_channel(messenger, QString::fromLatin1(ch::kName)) {}

QCoro::Task<PlatformResult<QString>> PlatformFolders::folder(const char *method) const
{
    return platform::invoke<QString>(m_channel, QString::fromLatin1(method), {}, [](const QCborValue &value) {
        // A non-text answer or a relative path such as "docs" fails with kErrorBadAnswer instead
        // of being handed back as a folder.
        if (!value.isString() || !QDir::isAbsolutePath(value.toString()))
            return platform::badAnswer<QString>(QStringLiteral("not an absolute path"));
        return PlatformResult<QString>::success(value.toString());
    });
}

QCoro::Task<PlatformResult<QString>> PlatformFolders::documentsDirectory() const { return folder(ch::kDocuments); }

QCoro::Task<PlatformResult<QString>> PlatformFolders::applicationSupportDirectory() const { return folder(ch::kSupport); }

QCoro::Task<PlatformResult<QString>> PlatformFolders::cacheDirectory() const { return folder(ch::kCache); }

QCoro::Task<PlatformResult<QString>> PlatformFolders::temporaryDirectory() const { return folder(ch::kTemporary); }

} // namespace tk
