/*
 * Hands a URL to the current engine's platform launcher without waiting for it; with no engine,
 * nothing happens.
 */
#include "core/utils/web_page.h"

#include <tk/engine.h>
#include <tk/platform/url_launcher.h>

#include <QCoro/QCoroTask>

namespace {

QCoro::Task<> launch(QString url)
{
    tk::Engine *engine = tk::Engine::current();
    if (!engine)
        co_return;
    const tk::UrlLauncher launcher(engine->messenger());
    co_await launcher.launch(url);
}

} // namespace

void launchWebPage(const QString &url)
{
    launch(url);
}
