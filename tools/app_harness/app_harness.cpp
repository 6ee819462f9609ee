/*
 * Runs the whole console in-process for screen tests. The constructor starts a development back
 * end with a fake sign-in service, points the folders and URL plugins at test hooks and builds the
 * main window; start() runs the application's entry against that back end and waits for its first
 * route and the shown window. Language, theme, stored values and a signed-in member can be set up
 * before start(); after it, find() and findText() locate shown widgets, and click(), type(),
 * press() and hold() drive them, each followed by processEvents(). With a manual clock advance()
 * steps time in frames, waitUntil() waits in real time, and runUntil() alternates both. One
 * harness exists at a time, and the destructor tears down the application, the window, the back
 * end and the clock in that order.
 */
#include "app_harness.h"

#include "core/providers/auth/session_provider.h"
#include "core/services/http/http_service_provider.h"
#include "core/services/http/network_access_manager.h"
#include "core/services/storage/key_value_storage_service.h"
#include "core/services/storage/storage_service_provider.h"
#include "core/widgets/picture_download.h"
#include "features/login/models/phone_country.h"
#include "features/login/widgets/country_picker_dialog.h"
#include "features/login/widgets/custom_login_button.h"
#include "features/login/widgets/verify_auth_button.h"
#include "main.h"
#include "main_window.h"
#include "my_app.h"
#include "widget/custom_button.h"
#include "widget/custom_text.h"

#include "await_task.h"
#include "shown_message.h"

#include <auth_fake/auth_fake.h>
#include <back_end.h>
#include <build_settings.h>
#include <platform_folders_plugin.h>
#include <url_launcher_plugin.h>

#include <tk/engine.h>
#include <tk/platform/firebase_auth.h>
#include <tk/shell/shell.h>
#include <tk/state.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <stdexcept>

namespace harness {

namespace {

// Calls `added` as a child comes into the watched object, synchronously, before anything else runs.
class ChildWatch : public QObject {
public:
    // Parented to the watched object, so it is deleted with it at the latest.
    ChildWatch(QObject *watched, std::function<void()> added) : QObject(watched), m_added(std::move(added))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            m_added();
        // Returns false so the event still reaches the watched object.
        return false;
    }

private:
    std::function<void()> m_added;
};

} // namespace

namespace {

// Set while a harness exists; the constructor throws if it is already set.
bool g_alive = false;

// The image cache of the network images lives in the platform's cache folder, read once per
// process: it goes to a scratch folder of this process, never to the user's own.
void useScratchCacheFolder()
{
    // Both statics live for the whole process: the variable is set once, and the folder stays for
    // every later harness.
    static QTemporaryDir scratch;
    static const bool done = [] {
        qputenv("XDG_CACHE_HOME", scratch.path().toLocal8Bit());
        return true;
    }();
    Q_UNUSED(done);
}

// Widgets inside `root` (itself included) that are shown.
QList<QWidget *> visibleWidgets(QWidget *root)
{
    QList<QWidget *> found;
    if (!root || !root->isVisible())
        return found;
    found << root;
    // findChildren() searches the whole subtree; isVisible() is false under a hidden ancestor, so
    // hidden branches drop out.
    for (QWidget *child : root->findChildren<QWidget *>())
        if (child->isVisible())
            found << child;
    return found;
}

} // namespace

// signIn() finds the member in the back end's data set by prefix and number, so these must match
// its users.
Credentials credentials(Staff staff)
{
    switch (staff) {
    case Staff::complete: return {QStringLiteral("+39"), QStringLiteral("3331234567"), QStringLiteral("QRV7K2")};
    case Staff::suspended: return {QStringLiteral("+39"), QStringLiteral("3339876543"), QStringLiteral("SUSP01")};
    case Staff::incomplete: return {QStringLiteral("+39"), QStringLiteral("3335550101"), QStringLiteral("INC001")};
    case Staff::promoter: return {QStringLiteral("+44"), QStringLiteral("7700900123"), QStringLiteral("PRM001")};
    case Staff::business: return {QStringLiteral("+1"), QStringLiteral("2025550143"), QStringLiteral("BIZ001")};
    }
    // Reached only for a value outside the enumeration.
    return {};
}

namespace {

QString nameOf(Staff staff)
{
    switch (staff) {
    case Staff::complete: return QStringLiteral("the complete staff member");
    case Staff::suspended: return QStringLiteral("the suspended staff member");
    case Staff::incomplete: return QStringLiteral("the staff member with an incomplete profile");
    case Staff::promoter: return QStringLiteral("the promoter");
    case Staff::business: return QStringLiteral("the business account");
    }
    return {};
}

} // namespace

AppHarness::AppHarness(Options options) : m_options(options)
{
    if (g_alive)
        throw std::logic_error("one AppHarness at a time");
    g_alive = true;
    useScratchCacheFolder();
    // Installed before the back end starts, so the back end and the application both run on this
    // clock.
    if (m_options.manualClock) {
        m_clock = std::make_unique<tk::ManualClock>();
        m_scopedClock = std::make_unique<tk::ScopedClock>(*m_clock);
    }

    devserver::DevServer::Options serverOptions;
    serverOptions.projectId = QString::fromLatin1(build_settings::kFirebaseProjectId);
    serverOptions.dataFile = m_options.dataFile;
    m_server = devserver::DevServerControl::startInProcess(serverOptions);
    // A harness without a running back end is useless, so construction fails outright.
    if (!m_server)
        throw std::runtime_error("the development back end does not start");
    m_auth = std::make_unique<QrvAuthFake>(serverOptions.projectId);
    m_auth->install(m_server->server()->http());

    PlatformFoldersPlugin::setRootForTesting(m_home.path());
    // Opened URLs are recorded rather than opened, and reported as opened.
    UrlLauncherPlugin::setOpenerForTesting([this](const QUrl &url) {
        m_openedUrls << url;
        return true;
    });
    // The host's window with its plugins; the engine waits for start().
    m_window = std::make_unique<MainWindow>(MainWindow::Options{false, {}});
    // The message is kept; start() reports it as the reason it failed.
    QObject::connect(&engine(), &tk::Engine::failed, [this](const QString &message, int) { m_failure = message; });
}

AppHarness::~AppHarness()
{
    // The application first (screens, providers, services), then the window with the engine and
    // its plugins, then the back end and the clock they ran on.
    if (m_window) {
        // The application goes first, while the engine and its plugins still exist for it.
        delete engine().rootWidget();
        // Work still waiting for the back end ends now, while the clock it runs on still exists.
        for (QNetworkReply *reply : networkAccessManager()->findChildren<QNetworkReply *>())
            reply->abort();
        // Lets the aborted replies deliver their signals before the window goes.
        processEvents();
        // Nobody stays signed in in the key store for the next harness of this process.
        if (m_signedIn)
            awaitTask(tk::FirebaseAuth(engine().messenger()).signOut());
        m_window.reset();
        // Objects the window's teardown scheduled with deleteLater() go now, before the back end
        // they may still reference.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The pictures that failed belong to this console's run, not to the next harness's.
    failed_pictures::forget();
    UrlLauncherPlugin::setOpenerForTesting({});
    PlatformFoldersPlugin::setRootForTesting({});
    m_auth.reset();
    m_server.reset();
    // The same again for objects the back end's teardown scheduled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_scopedClock.reset();
    m_clock.reset();
    g_alive = false;
}

// Valid only while m_window exists.
tk::Engine &AppHarness::engine() { return m_window->viewController()->engine(); }

// ---- before start

bool AppHarness::signIn(Staff staff)
{
    const Credentials wanted = credentials(staff);
    const auto &users = m_server->server()->backEnd().users();
    const auto user = std::find_if(users.begin(), users.end(), [&](const auto &u) {
        return u.prefix == wanted.prefix && u.phoneNumber == wanted.number;
    });
    // A member missing from the data set cannot be signed in.
    if (user == users.end())
        return false;
    tk::BinaryMessenger &messenger = engine().messenger();
    // The app must be initialized and pointed at the emulator before any sign-in; each step waits
    // for its result and fails the whole call on error.
    if (!awaitTask(tk::FirebaseApp::initializeApp(messenger, app::firebaseOptions())).ok())
        return false;
    tk::FirebaseAuth auth(messenger);
    if (!awaitTask(auth.useEmulator(QStringLiteral("127.0.0.1:%1").arg(m_server->url().port()))).ok())
        return false;
    // The token sign-in hands out for this member, without a request in the back end's log.
    const QString token = QString::fromLatin1(devserver::BackEnd::customToken(user->uid));
    // Recorded so the destructor signs the member out again.
    m_signedIn = awaitTask(auth.signInWithCustomToken(token)).ok();
    return m_signedIn;
}

void AppHarness::storeValue(const QString &key, const nlohmann::json &value)
{
    // After start, values go through the application's own storage service.
    if (m_started) {
        awaitTask(storage()->set(key, value));
        return;
    }
    // The box in the documents folder, where start-up opens it; closed again at once.
    const QString documents = QDir(m_home.path()).filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    KeyValueStorageService store(documents);
    awaitTask(store.init());
    awaitTask(store.set(key, value));
}

// ---- start

bool AppHarness::start(milliseconds timeout)
{
    // A second call returns true without starting again.
    if (m_started)
        return true;
    app::StartOptions options;
    options.authEmulatorHost = QStringLiteral("127.0.0.1:%1").arg(m_server->url().port());
    // The application's HTTP client, against this back end.
    options.overrides.push_back(httpServiceProvider.overrideWith([base = m_server->baseUrl()](tk::Ref &ref) {
        RestHttpOptions http;
        http.baseUrl = base;
        http.navigator = ref.read(routeNavigatorProvider);
        return std::shared_ptr<HttpService>(
            std::make_shared<RestHttpService>(ref.read(storageServiceProvider), ref.read(sessionProvider), http));
    }));
    for (tk::Override &extra : m_overrides)
        options.overrides.push_back(std::move(extra));
    // The extra overrides are moved into the options and cleared, so they apply only to this
    // start.
    m_overrides.clear();
    // Messages are followed from the moment the root view is installed: the splash may show one
    // within the same turn of the event loop.
    auto following = std::make_shared<bool>(false);
    const auto follow = [this, following] {
        // Before the root view exists there is no shell to follow yet.
        if (*following || !shell())
            return;
        *following = true;
        QObject::connect(&shell()->messages(), &tk::MessageHost::messageShown, shell(),
                         [this](QWidget *content) { m_messages << shownMessage(content); });
    };
    std::unique_ptr<ChildWatch> rootWatch = std::make_unique<ChildWatch>(m_window->viewController(), follow);
    engine().runEntry([options](tk::Engine *) { app::start(options); });
    // Set before waiting, so the destructor signs out even when start-up signs somebody in and
    // then fails.
    m_signedIn = true; // the console may sign somebody in from here on

    const bool built = waitUntil([this] { return !m_failure.isEmpty() || (shell() && shell()->routeCount() > 0); },
                                 timeout);
    if (!built || !m_failure.isEmpty()) {
        // A timeout without an engine failure gets a message of its own.
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("the console did not start within %1 ms").arg(timeout.count());
        return false;
    }
    rootWatch.reset();
    // Called once more in case the shell appeared without the watch connecting it.
    follow();
    // The window is shown by start-up's window manager steps.
    if (!waitUntil([this] { return m_window->isVisible(); }, timeout)) {
        m_failure = QStringLiteral("the window was not shown");
        return false;
    }
    m_started = true;
    return true;
}

bool AppHarness::start(const Start &how, milliseconds timeout)
{
    // Language, theme and sign-in are only read at start-up, so they cannot be applied once the
    // console runs.
    if (m_started) {
        m_failure = QStringLiteral("the console has started already");
        return false;
    }
    if (!how.language.isEmpty())
        storeLanguage(how.language);
    if (how.theme)
        storeTheme(*how.theme);
    if (how.staff && !signIn(*how.staff)) {
        m_failure = nameOf(*how.staff) + QStringLiteral(" could not be signed in");
        return false;
    }
    return start(timeout);
}

bool AppHarness::startAt(const QString &route, const Start &how, milliseconds routeTimeout)
{
    if (!start(how))
        return false;
    // On failure the message names both the route on show and the route wanted.
    if (waitForRoute(route, routeTimeout))
        return true;
    m_failure = QStringLiteral("the console shows %1, not %2, %3 ms after its start")
                    .arg(currentRoute(), route)
                    .arg(routeTimeout.count());
    return false;
}

// ---- after start

MyApp *AppHarness::app() const
{
    // The root widget is a provider scope around MyApp; before start, or after teardown, there is
    // none and this is null.
    auto *scope = qobject_cast<tk::ProviderScope *>(m_window->viewController()->engine().rootWidget());
    return scope ? qobject_cast<MyApp *>(scope->child()) : nullptr;
}

tk::Shell *AppHarness::shell() const
{
    MyApp *root = app();
    return root ? root->shell() : nullptr;
}

tk::ProviderContainer &AppHarness::container() const
{
    MyApp *root = app();
    // Throws rather than return a reference to nothing.
    if (!root)
        throw std::logic_error("the console has not started");
    return root->container();
}

std::shared_ptr<StorageService> AppHarness::storage() const { return container().read(storageServiceProvider); }

bool AppHarness::isSignedIn()
{
    const auto auth = container().read(firebaseAuthProvider);
    if (!auth)
        return false;
    const auto user = awaitTask(auth->currentUser());
    // Signed in only when the query succeeds and holds a user.
    return user.ok() && user.value().has_value();
}

QString AppHarness::currentRoute() const
{
    tk::Shell *s = shell();
    return s ? s->currentRouteName() : QString();
}

// ---- time and waiting

void AppHarness::processEvents()
{
    QCoreApplication::sendPostedEvents();
    // Posted events first, then at most 5 ms of other events, so the call never blocks for long.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void AppHarness::advance(milliseconds duration)
{
    // Without a manual clock time cannot be stepped, so it passes in real time.
    if (!m_clock) {
        QTest::qWait(int(duration.count()));
        return;
    }
    // Stepped in 16 ms frames with events handled after each, so animations see every frame: 40 ms
    // runs as 16, 16 and 8.
    constexpr milliseconds kFrame(16);
    processEvents();
    while (duration.count() > 0) {
        const milliseconds step = std::min(kFrame, duration);
        m_clock->advance(step);
        duration -= step;
        processEvents();
    }
}

bool AppHarness::waitUntil(const std::function<bool()> &done, milliseconds timeout)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() >= timeout.count())
            return done();
        // Sleeps in the event loop until something happens or 5 ms pass (processEvents with a
        // time limit would spin instead of waiting).
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
        // Objects scheduled for deletion go between checks, so a condition waiting for a widget to
        // disappear can become true.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool AppHarness::runUntil(const std::function<bool()> &done, milliseconds realLimit)
{
    QElapsedTimer real;
    real.start();
    while (!done()) {
        if (real.elapsed() > realLimit.count())
            return done();
        // One frame of clock time, then up to 5 ms of real time, so replies from the back end can
        // arrive.
        advance(milliseconds(16));
        waitUntil(done, milliseconds(5));
    }
    return true;
}

bool AppHarness::waitForRoute(const QString &name, milliseconds timeout)
{
    return waitUntil([&] { return currentRoute() == name; }, timeout);
}

bool AppHarness::open(const QString &route, const QVariant &argument)
{
    tk::Shell *s = shell();
    if (!s)
        return false;
    // Pushed directly on the shell, without going through the screens' own controls.
    s->pushNamed(route, argument);
    return waitForRoute(route);
}

bool AppHarness::typeTheSignIn(Staff staff)
{
    const Credentials who = credentials(staff);
    // The data set's numbers are Italian, British and American; the list starts at the last.
    const QString region = who.prefix == u"+39"   ? QStringLiteral("IT")
                           : who.prefix == u"+44" ? QStringLiteral("GB")
                                                  : QString();
    if (!region.isEmpty()) {
        QWidget *selector = find(QStringLiteral("country-selector"));
        if (!selector)
            return false;
        click(selector);
        CountryPickerDialog *countries = nullptr;
        if (!waitUntil(
                [&] { return (countries = find<CountryPickerDialog>(QStringLiteral("country-picker"))) != nullptr; }))
            return false;
        // The list names the countries in the language on show.
        const QString language = shell() ? shell()->locale().languageCode : QStringLiteral("en");
        type(countries->searchInput(),
             PhoneCountries::icuName(region, language.isEmpty() ? QStringLiteral("en") : language));
        // Return picks the match and the dialog closes back to the login screen.
        press(Qt::Key_Return);
        if (!waitForRoute(QStringLiteral("/login_screen")))
            return false;
    }
    QWidget *number = find(QStringLiteral("phone-number"));
    QWidget *next = find(CustomLoginButton::kLabelKey);
    if (!number || !next)
        return false;
    type(number, who.number);
    click(next);
    // Looked up right after the click, without waiting: when the field is not yet shown the call
    // fails.
    QWidget *code = find(QStringLiteral("security-code"));
    QWidget *confirm = find(VerifyAuthButton::kLabelKey);
    if (!code || !confirm)
        return false;
    type(code, who.code);
    click(confirm);
    return true;
}

bool AppHarness::signInOnTheLoginScreen(Staff staff, milliseconds realLimit)
{
    // Typing can fail at once; otherwise the clock runs until the home screen shows or the
    // real-time limit ends.
    return typeTheSignIn(staff)
           && runUntil([this] { return currentRoute() == QLatin1String("/home_screen"); }, realLimit);
}

// ---- finding and driving

QWidget *AppHarness::topPage() const
{
    tk::Shell *s = shell();
    QWidget *content = s ? s->currentWidget() : nullptr;
    // The current route's widget sits inside its page; the page is the parent.
    return content ? content->parentWidget() : nullptr;
}

QWidget *AppHarness::find(const QString &objectName) const
{
    // The top page is searched first, so its widgets win over equal names elsewhere in the window.
    for (QWidget *root : {topPage(), static_cast<QWidget *>(m_window.get())})
        for (QWidget *widget : visibleWidgets(root))
            if (widget->objectName() == objectName)
                return widget;
    return nullptr;
}

QString AppHarness::textOf(const QWidget *widget)
{
    // The toolkit's own text widgets are tried before Qt's, and the "text" property serves for all
    // others.
    if (const auto *text = qobject_cast<const CustomText *>(widget))
        return text->text();
    if (const auto *button = qobject_cast<const CustomButton *>(widget))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->text();
    return widget ? widget->property("text").toString() : QString();
}

QWidget *AppHarness::findText(const QString &text) const
{
    for (QWidget *root : {topPage(), static_cast<QWidget *>(m_window.get())})
        for (QWidget *widget : visibleWidgets(root))
            if (textOf(widget) == text)
                return widget;
    return nullptr;
}

void AppHarness::click(QWidget *widget)
{
    if (!widget)
        return;
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    processEvents();
}

void AppHarness::type(QWidget *widget, const QString &text)
{
    if (!widget)
        return;
    widget->setFocus(Qt::OtherFocusReason);
    // Only ASCII text is sent as key clicks.
    const bool keys = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (keys) {
        QTest::keyClicks(widget, text);
    } else {
        // Letters without a key of their own (Arabic, Japanese …) arrive as an input method
        // commits them.
        QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : widget;
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(receiver, &event);
    }
    processEvents();
}

void AppHarness::press(Qt::Key key, Qt::KeyboardModifiers modifiers, QWidget *target)
{
    QWidget *receiver = target ? target : QApplication::focusWidget();
    // Without a focused widget the keys go to the window.
    if (!receiver)
        receiver = m_window.get();
    QTest::keyClick(receiver, key, modifiers);
    processEvents();
}

void AppHarness::doubleClick(QWidget *widget)
{
    if (!widget)
        return;
    QWindow *window = m_window->windowHandle();
    // Sent to the window at the mapped point, so Qt routes it as a real double click; the move
    // first gives hover its enter.
    const QPoint at = widget->mapTo(m_window.get(), widget->rect().center());
    QTest::mouseMove(window, at);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
    processEvents();
}

void AppHarness::hold(Qt::Key key, milliseconds duration, milliseconds interval)
{
    QWindow *window = m_window->windowHandle();
    const QString text = key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r")
                         : key == Qt::Key_Space                         ? QStringLiteral(" ")
                                                                         : QString();
    QTest::simulateEvent(window, true, key, Qt::NoModifier, text, false);
    processEvents();
    // Each interval advances the clock and waits in real time, then sends a release and press
    // marked as auto-repeat; 500 ms at 100 ms sends five pairs.
    for (milliseconds held(0); held < duration; held += interval) {
        advance(interval);
        waitUntil([] { return false; }, interval);
        QTest::simulateEvent(window, false, key, Qt::NoModifier, text, true);
        QTest::simulateEvent(window, true, key, Qt::NoModifier, text, true);
        processEvents();
    }
    // The final release is not auto-repeat, ending the hold as a real key would.
    QTest::simulateEvent(window, false, key, Qt::NoModifier, text, false);
    processEvents();
}

QImage AppHarness::render()
{
    // Pending layout and paint events run first, so the image shows the current state.
    processEvents();
    return m_window->grab().toImage();
}

} // namespace harness
