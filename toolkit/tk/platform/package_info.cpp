/*
 * Reads the program's package information over its channel and checks every field of the answer.
 */
#include "tk/platform/package_info.h"

#include <QCborMap>

namespace tk {

namespace ch = package_info_channel;

PackageInfo::PackageInfo(BinaryMessenger &messenger) : m_channel(messenger, QString::fromLatin1(ch::kName)) {}

QCoro::Task<PlatformResult<PackageInfoData>> PackageInfo::fromPlatform() const
{
    return platform::invoke<PackageInfoData>(m_channel, QString::fromLatin1(ch::kGetAll), {}, [](const QCborValue &value) {
        const QCborMap map = value.toMap();
        PackageInfoData info;
        // Parallel arrays: fields[i] is filled from the entry named names[i].
        QString *fields[] = {&info.appName, &info.packageName, &info.version, &info.buildNumber};
        const char *names[] = {ch::kAppName, ch::kPackageName, ch::kVersion, ch::kBuildNumber};
        for (int i = 0; i < 4; ++i) {
            const QCborValue field = map.value(QLatin1String(names[i]));
            // The first field that is not a text fails the whole answer; e.g. a numeric "version"
            // gives "getAll: \"version\" is not a text".
            if (!field.isString())
                return platform::badAnswer<PackageInfoData>(QStringLiteral("getAll: \"%1\" is not a text").arg(QLatin1String(names[i])));
            *fields[i] = field.toString();
        }
        return PlatformResult<PackageInfoData>::success(std::move(info));
    });
}

} // namespace tk
