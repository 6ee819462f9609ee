/*
 * Wraps the url launcher channel: launch sends the address as the only entry of a map under the
 * url key and returns the call's status.
 */
#include "tk/platform/url_launcher.h"

#include <QCborMap>

namespace tk {

namespace ch = url_launcher_channel;

UrlLauncher::UrlLauncher(BinaryMessenger &messenger) : m_channel(messenger, QString::fromLatin1(ch::kName)) {}

QCoro::Task<PlatformStatus> UrlLauncher::launch(const QString &url) const
{
    return platform::invokeStatus(m_channel, QString::fromLatin1(ch::kLaunch), QCborMap{{QLatin1String(ch::kUrl), url}});
}

} // namespace tk
