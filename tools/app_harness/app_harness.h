#pragma once

// The whole console in this process, for screen tests and for the screenshot program (never for
// App or the host):
//
// - an in-process development back end (tools/devserver) with the authentication service's fake
//   on the same port, scripted and read through DevServerControl;
// - the host's main window with every plugin the host registers (Firebase Core and Auth, the
//   simulated Bluetooth radio of the dev build, key store, package info, folders, screen info,
//   SQLite, URL launcher, window manager) on its engine, so that app code that reaches
//   tk::Engine::current()->messenger() finds them;
// - the application's own start-up (app::start: window manager, authentication service, the
//   box in the documents folder, the root scope with the overrides start-up uses) run as the
//   engine's entry routine, with the HTTP client and the authentication service pointed at the
//   back end above;
// - a temporary home (the documents folder, hence the key-value box, lives in it); pages opened
//   by the URL launcher are recorded instead of opened; floating messages are recorded;
// - by default a tk::ManualClock, so that nothing moves in time unless advance() says so.
//
//   harness::AppHarness app;
//   app.server().answer("GET", "/v1/events/admin", 500);
//   QVERIFY(app.startAt("/home_screen", {.language = "it", .staff = harness::Staff::complete}));
//   app.click(app.find("menu-bars.report"));
//   const QImage picture = app.render();
//
// One harness at a time per process. Tests that sign somebody in run with the KEYRING option of
// qrv_add_test, so that the authentication bridge keeps its user in a private key store.

#include "dev_server_control.h"

#include <tk/clock.h>
#include <tk/state/provider_container.h>
#include <tk/theme_data.h>

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MainWindow;
class MyApp;
class QrvAuthFake;
class StorageService;

namespace tk {
class Engine;
class Shell;
} // namespace tk

namespace harness {

using std::chrono::milliseconds;

// The staff members of the development data set.
enum class Staff { complete, suspended, incomplete, promoter, business };

struct Credentials {
    QString prefix;
    QString number;
    QString code;
};
Credentials credentials(Staff staff);

// What an earlier run left for the console to find at its start. Whatever else a test prepares
// (scripted answers, the back end's data, other values in the box, addOverride()) it does before
// the start; none of it depends on these.
struct Start {
    // Stored under "languageSelectionKey" (empty: nothing stored, the device's locale holds).
    QString language = {};
    // Stored under "themeSelectionKey" (none: nothing stored, the platform's brightness decides).
    std::optional<tk::ThemeMode> theme = std::nullopt;
    // Signed in to the authentication service (none: nobody signed in).
    std::optional<Staff> staff = std::nullopt;
};

class AppHarness {
public:
    struct Options {
        // Off: the system clock (real timers; waits take real time).
        bool manualClock = true;
        // Another data set for the back end (empty: the built-in one).
        QString dataFile = {};
    };

    explicit AppHarness(Options options);
    AppHarness() : AppHarness(Options{}) {}
    ~AppHarness();
    AppHarness(const AppHarness &) = delete;
    AppHarness &operator=(const AppHarness &) = delete;

    // The back end: script answers (status, body, delay, no answer, closed connection) and read
    // the requests it received. The authentication fake answers on the same port.
    devserver::DevServerControl &server() { return *m_server; }
    QrvAuthFake &authService() { return *m_auth; }
    QString homePath() const { return m_home.path(); }

    // Before start() ----------------------------------------------------------------------------
    // Signs `staff` in to the authentication service, as an earlier run would have left it.
    bool signIn(Staff staff);
    // Stores a value in the box (before the start: in the box the console will open).
    void storeValue(const QString &key, const nlohmann::json &value);
    void storeLanguage(const QString &languageCode) { storeValue(QStringLiteral("languageSelectionKey"), languageCode.toStdString()); }
    void storeTheme(tk::ThemeMode mode) { storeValue(QStringLiteral("themeSelectionKey"), mode == tk::ThemeMode::Dark ? "2" : "1"); }
    // Replaces a provider of the root scope, after the ones start-up gives: a test's fake of
    // something the development back end and the plugins cannot make fail.
    void addOverride(tk::Override override) { m_overrides.push_back(std::move(override)); }

    // Runs the console's start-up; true once the shell shows its first route. On false,
    // failure() says why.
    bool start(milliseconds timeout = milliseconds(10000));
    // Stores the language and the theme of `how`, signs its member in and runs the start-up, as
    // the separate calls would in that order (the console must not have started yet).
    bool start(const Start &how, milliseconds timeout = milliseconds(10000));
    // The same, then waits until the splash screen has opened `route`:
    //   QVERIFY(app.startAt("/home_screen", {.theme = tk::ThemeMode::Dark, .staff = harness::Staff::complete}));
    bool startAt(const QString &route, const Start &how = {}, milliseconds routeTimeout = milliseconds(5000));
    bool isStarted() const { return m_started; }
    QString failure() const { return m_failure; }

    // After start() -----------------------------------------------------------------------------
    MainWindow &window() { return *m_window; }
    tk::Engine &engine();
    MyApp *app() const;
    tk::Shell *shell() const;
    tk::ProviderContainer &container() const;
    std::shared_ptr<StorageService> storage() const;
    // Whether the authentication service reports somebody signed in (asks the bridge).
    bool isSignedIn();
    QString currentRoute() const;

    // Time and waiting --------------------------------------------------------------------------
    // The manual clock, or null with the system clock.
    tk::ManualClock *clock() { return m_clock.get(); }
    // Moves time on by `duration` in frames of 16 ms, letting the event loop run between frames.
    // With the system clock it waits that long.
    void advance(milliseconds duration);
    // Lets transitions and animations end (one second).
    void settle() { advance(milliseconds(1000)); }
    // Runs the event loop (real time, time on the manual clock stands still) until `done` holds
    // or `timeout` has passed; answers `done()`.
    bool waitUntil(const std::function<bool()> &done, milliseconds timeout = milliseconds(5000));
    // Moves time on frame by frame until `done` holds, while the back end answers in real time
    // between the frames (a debounce, then its request, then a timer after the answer …); gives up
    // after `realLimit` of real time and answers `done()`.
    bool runUntil(const std::function<bool()> &done, milliseconds realLimit = milliseconds(5000));
    bool waitForRoute(const QString &name, milliseconds timeout = milliseconds(5000));
    // Pushes a route with its argument and waits until it is on top.
    bool open(const QString &route, const QVariant &argument = {});
    // On the login screen on top, as the member would: the country of `staff`'s number picked in
    // the country list, the number, the first button, the code and CONFIRM. False when a control
    // was not found. The sign-in then runs on its own (see signInOnTheLoginScreen).
    bool typeTheSignIn(Staff staff);
    // typeTheSignIn(), then waits until the home screen is on top.
    bool signInOnTheLoginScreen(Staff staff, milliseconds realLimit = milliseconds(5000));

    // Finding and driving -----------------------------------------------------------------------
    // A visible widget with that object name (a translation key or an element's name), looked
    // for in the page on top first, then in the whole window (floating messages, overlays).
    QWidget *find(const QString &objectName) const;
    template <typename W>
    W *find(const QString &objectName) const
    {
        return qobject_cast<W *>(find(objectName));
    }
    // A visible widget that shows exactly `text` (labels, buttons, fields, kit texts).
    QWidget *findText(const QString &text) const;
    // The text a widget shows, as findText() reads it.
    static QString textOf(const QWidget *widget);
    // Real input: a left click in the middle of `widget`, typing into it (keys for ASCII, an input
    // method's commit for other letters), a key to the widget with the focus (or to `target`).
    void click(QWidget *widget);
    void type(QWidget *widget, const QString &text);
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget *target = nullptr);
    // Through the window, as the window system delivers them, so that what the first part of the
    // input opens or closes is what the rest reaches: a double click in the middle of `widget`; and
    // `key` held down on the widget with the focus for `duration`, auto-repeating every
    // `interval` (time moves on, and the back end answers, between the repeats).
    void doubleClick(QWidget *widget);
    void hold(Qt::Key key, milliseconds duration, milliseconds interval = milliseconds(33));

    // What the user was shown ------------------------------------------------------------------
    // Every floating message since start, as "error: <text>", "success: <text>" or "other: <text>".
    QStringList messages() const { return m_messages; }
    // The pages the URL launcher was asked to open.
    QList<QUrl> openedUrls() const { return m_openedUrls; }
    // The window as it is drawn now.
    QImage render();

private:
    void processEvents();
    QWidget *topPage() const;

    Options m_options;
    std::unique_ptr<tk::ManualClock> m_clock;
    std::unique_ptr<tk::ScopedClock> m_scopedClock;
    QTemporaryDir m_home;
    std::unique_ptr<devserver::DevServerControl> m_server;
    std::unique_ptr<QrvAuthFake> m_auth;
    std::unique_ptr<MainWindow> m_window;
    bool m_started = false;
    bool m_signedIn = false;
    QString m_failure;
    QStringList m_messages;
    QList<QUrl> m_openedUrls;
    std::vector<tk::Override> m_overrides;
};

} // namespace harness
