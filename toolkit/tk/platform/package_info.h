#pragma once

#include "tk/export.h"

#include "tk/messenger.h"
#include "tk/method_channel.h"
#include "tk/platform/platform_result.h"

namespace tk {

// The channel of the application's package information. Calls: "getAll" →
// {appName, packageName, version, buildNumber}, all texts.
namespace package_info_channel {
inline constexpr char kName[] = "quorvin/package_info";
inline constexpr char kGetAll[] = "getAll";
inline constexpr char kAppName[] = "appName";
inline constexpr char kPackageName[] = "packageName";
inline constexpr char kVersion[] = "version";
inline constexpr char kBuildNumber[] = "buildNumber";
} // namespace package_info_channel

struct TK_EXPORT PackageInfoData {
    QString appName;
    QString packageName;
    QString version;     // e.g. "1.0.0"
    QString buildNumber; // e.g. "1"
};

// What the running program says about itself: name, identifier, version and build number.
class TK_EXPORT PackageInfo {
public:
    explicit PackageInfo(BinaryMessenger &messenger);

    QCoro::Task<PlatformResult<PackageInfoData>> fromPlatform() const;

private:
    MethodChannel m_channel;
};

} // namespace tk
