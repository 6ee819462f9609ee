#include "main.h"

#include "core/services/http/http-interceptors/cache_interceptor.h"
#include "core/services/http/http-interceptors/shell_route_navigator.h"
#include "core/services/http/http_service_provider.h"
#include "core/services/http/network_access_manager.h"
#include "core/services/storage/key_value_storage_service.h"
#include "core/services/storage/storage_service_provider.h"
#include "core/utils/logger.h"
#include "my_app.h"

#include <build_settings.h>

#include <tk/clock.h>
#include <tk/engine.h>
#include <tk/platform/firebase_auth.h>
#include <tk/platform/firebase_core.h>
#include <tk/platform/platform_folders.h>
#include <tk/platform/window_manager.h>
#include <tk/state.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace app {

namespace {

const QSize kWindowSize(build_settings::kWindowWidth, build_settings::kWindowHeight);

// Applies the window options once the window is ready, then shows it. Runs beside the rest of
// start-up; a step that fails is reported and the next one still runs.
QCoro::Task<> applyWindowOptions(std::shared_ptr<tk::WindowManager> windowManager)
{
    auto report = [](const char *step, const tk::PlatformStatus &status) {
        if (!status.ok())
            qWarning("window manager: %s failed: %s", step, qPrintable(status.error().message));
    };
    report("waitUntilReadyToShow", co_await windowManager->waitUntilReadyToShow());
    report("setTitleBarStyle", co_await windowManager->setTitleBarStyle(tk::TitleBarStyle::Normal, true));
    const auto fullScreen = co_await windowManager->isFullScreen();
    if (fullScreen.ok() && fullScreen.value())
        report("setFullScreen", co_await windowManager->setFullScreen(false));
    const auto maximized = co_await windowManager->isMaximized();
    if (maximized.ok() && maximized.value())
        report("unmaximize", co_await windowManager->unmaximize());
    const auto minimized = co_await windowManager->isMinimized();
    if (minimized.ok() && minimized.value())
        report("restore", co_await windowManager->restore());
    report("setSize", co_await windowManager->setSize(kWindowSize));
    report("center", co_await windowManager->center());
    report("setMinimumSize", co_await windowManager->setMinimumSize(kWindowSize));
    report("setMaximumSize", co_await windowManager->setMaximumSize(kWindowSize));
    report("setSkipTaskbar", co_await windowManager->setSkipTaskbar(false));
    report("show", co_await windowManager->show());
}

} // namespace

tk::FirebaseOptions firebaseOptions()
{
    tk::FirebaseOptions options;
    options.apiKey = QString::fromLatin1(build_settings::kFirebaseApiKey);
    options.appId = QString::fromLatin1(build_settings::kFirebaseAppId);
    options.messagingSenderId = QString::fromLatin1(build_settings::kFirebaseMessagingSenderId);
    options.projectId = QString::fromLatin1(build_settings::kFirebaseProjectId);
    options.storageBucket = QString::fromLatin1(build_settings::kFirebaseStorageBucket);
    options.bundleId = QString::fromLatin1(build_settings::kFirebaseBundleId);
    return options;
}

QCoro::Task<> main()
{
    return start(StartOptions{QString::fromLatin1(build_settings::kAuthEmulatorHost), {}});
}

QCoro::Task<> start(StartOptions startOptions)
{
    // 1. Bind to the engine that runs us.
    QPointer<tk::Engine> engine = tk::Engine::current();
    if (!engine)
        co_return;
    tk::BinaryMessenger &messenger = engine->messenger();

    // 2. The window manager.
    auto windowManager = std::make_shared<tk::WindowManager>(messenger);
    const tk::PlatformStatus windowReady = co_await windowManager->ensureInitialized();
    if (!engine)
        co_return;
    if (!windowReady.ok()) {
        engine->fail(QStringLiteral("The window manager could not be initialised: %1").arg(windowReady.error().message));
        co_return;
    }

    // 3. The authentication service's default app.
    const auto firebaseApp = co_await tk::FirebaseApp::initializeApp(messenger, firebaseOptions());
    if (!engine)
        co_return;
    if (!firebaseApp.ok()) {
        engine->fail(QStringLiteral("The authentication service could not be initialised: %1 (%2)")
                         .arg(firebaseApp.error().message, firebaseApp.error().code));
        co_return;
    }
    auto *auth = new tk::FirebaseAuth(messenger, engine);
    if (const QString emulator = startOptions.authEmulatorHost; !emulator.isEmpty()) {
        const auto pointed = co_await auth->useEmulator(emulator);
        if (!engine)
            co_return;
        if (!pointed.ok()) {
            engine->fail(QStringLiteral("The authentication emulator %1 could not be used: %2")
                             .arg(emulator, pointed.error().message));
            co_return;
        }
    }

    // 4. Follow sign-in changes; the handler only takes a log stamp.
    auth->authStateChanges(engine, [](const std::optional<tk::FirebaseUser> &) { getCurrentTime(); });

    // 5. The key-value store's home: the documents folder.
    const auto documents = co_await tk::PlatformFolders(messenger).documentsDirectory();
    if (!engine)
        co_return;
    if (!documents.ok()) {
        engine->fail(QStringLiteral("The documents folder is not available: %1").arg(documents.error().message));
        co_return;
    }

    // 6. Open the box.
    // Recorded answers too old to answer again are dropped as it opens, so the box stays small.
    auto store = std::make_shared<KeyValueStorageService>(
        documents.value(), CacheInterceptor::expiredEntriesAt(tk::Clock::current().now()));
    // When the engine's run ends, whatever was asked to be written reaches the disk, and the tasks
    // waiting on the box (writes that nobody waits for among them, which hold the store) end there
    // and then, before the store is let go: the event loop does not run again to resume them. An
    // opening still under way fails.
    QObject::connect(engine, &QObject::destroyed, [weak = std::weak_ptr<KeyValueStorageService>(store)] {
        if (const auto opened = weak.lock())
            opened->close();
    });
    // When the event loop ends, the requests still waiting for an answer (a refresh, a picture)
    // are aborted while everything is whole, and the code that waits on them ends there and then
    // (their ends arrive as posted events, which the loop no longer delivers), instead of waiting
    // for ever on replies that the teardown never finishes.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, engine, [] {
        const QList<QNetworkReply *> replies = networkAccessManager()->findChildren<QNetworkReply *>();
        bool aborted = false;
        for (QNetworkReply *reply : replies) {
            if (reply->isRunning()) {
                reply->abort();
                aborted = true;
            }
        }
        if (aborted)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    try {
        co_await store->init();
    } catch (const std::exception &error) {
        if (engine)
            engine->fail(QStringLiteral("The local store could not be opened: %1").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    if (!engine)
        co_return;

    // 7. Window options and show, not awaited.
    applyWindowOptions(windowManager);

    // 8. The root state scope around MyApp, with the opened store in place of the unopened one.
    std::vector<tk::Override> overrides;
    overrides.push_back(storageServiceProvider.overrideWithValue(std::static_pointer_cast<StorageService>(store)));
    // The HTTP layer sends the user to the login or readmission screen through the shell.
    overrides.push_back(routeNavigatorProvider.overrideWithValue(
        std::static_pointer_cast<RouteNavigator>(std::make_shared<ShellRouteNavigator>())));
    for (tk::Override &extra : startOptions.overrides)
        overrides.push_back(std::move(extra));
    auto *scope = new tk::ProviderScope(std::move(overrides));
    scope->setChild(new MyApp(scope->container()));
    engine->setRootWidget(scope);
}

} // namespace app

extern "C" Q_DECL_EXPORT void tk_app_main(tk::Engine *)
{
    app::main();
}
