#pragma once

#include "tk/export.h"

#include "tk/messenger.h"
#include "tk/method_channel.h"
#include "tk/platform/platform_result.h"

namespace tk {

// The channel of the platform's folders. Each call answers the absolute path of one folder, which
// exists once the answer arrives.
namespace platform_folders_channel {
inline constexpr char kName[] = "quorvin/platform_folders";
inline constexpr char kDocuments[] = "getApplicationDocumentsDirectory";
inline constexpr char kSupport[] = "getApplicationSupportDirectory";
inline constexpr char kCache[] = "getApplicationCacheDirectory";
inline constexpr char kTemporary[] = "getTemporaryDirectory";
// The platform names no such folder, or it cannot be created.
inline constexpr char kErrorUnavailable[] = "folder-unavailable";
} // namespace platform_folders_channel

// Where the application keeps its files, as the platform reports it.
class TK_EXPORT PlatformFolders {
public:
    explicit PlatformFolders(BinaryMessenger &messenger);

    // The user's documents folder.
    QCoro::Task<PlatformResult<QString>> documentsDirectory() const;
    // The application's own folder for files it keeps (not shown to the user).
    QCoro::Task<PlatformResult<QString>> applicationSupportDirectory() const;
    // The application's cache folder: its files may be deleted by the system.
    QCoro::Task<PlatformResult<QString>> cacheDirectory() const;
    QCoro::Task<PlatformResult<QString>> temporaryDirectory() const;

private:
    QCoro::Task<PlatformResult<QString>> folder(const char *method) const;

    MethodChannel m_channel;
};

} // namespace tk
