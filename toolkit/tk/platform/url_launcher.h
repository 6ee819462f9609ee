#pragma once

#include "tk/export.h"

#include "tk/messenger.h"
#include "tk/method_channel.h"
#include "tk/platform/platform_result.h"

namespace tk {

// The channel that opens web pages in the external browser. Call: "launch" {url} → null. Only
// absolute http and https addresses with a host are opened.
namespace url_launcher_channel {
inline constexpr char kName[] = "quorvin/url_launcher";
inline constexpr char kLaunch[] = "launch";
inline constexpr char kUrl[] = "url";
// The address is not an http or https web page.
inline constexpr char kErrorRefused[] = "url-refused";
// The system could not open the page.
inline constexpr char kErrorLaunchFailed[] = "url-launch-failed";
} // namespace url_launcher_channel

class TK_EXPORT UrlLauncher {
public:
    explicit UrlLauncher(BinaryMessenger &messenger);

    QCoro::Task<PlatformStatus> launch(const QString &url) const;

private:
    MethodChannel m_channel;
};

} // namespace tk
