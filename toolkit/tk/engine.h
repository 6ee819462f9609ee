#pragma once

#include "tk/export.h"

#include "tk/messenger.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace tk {

class Engine;

// What a plugin gets when it registers: the engine's messenger and the view that hosts the
// interface. Objects handed to keep() live as long as the engine.
class TK_EXPORT PluginRegistrar {
public:
    PluginRegistrar(Engine &engine, QString key);

    const QString &key() const { return m_key; }
    BinaryMessenger &messenger() const;
    QWidget *view() const;
    Engine &engine() const { return m_engine; }
    void keep(QObject *plugin);

private:
    Engine &m_engine;
    QString m_key;
};

class TK_EXPORT PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    // One registrar per plugin key; asking twice for a key is a programming error and answers null.
    virtual PluginRegistrar *registrarForPlugin(const QString &key) = 0;
};

// The registration entry of a plugin kept in a library of its own, which the engine loads the
// first time the plugin is used (Engine::deferPlugin). Put once into the plugin's source file:
//   TK_PLUGIN_ENTRY(UrlLauncherPlugin)
// It exports `tk_register_UrlLauncherPlugin`, which calls UrlLauncherPlugin::registerWithRegistrar.
#define TK_PLUGIN_ENTRY(PluginClass)                                                               \
    extern "C" TK_PLUGIN_EXPORT void tk_register_##PluginClass(tk::PluginRegistrar *registrar)     \
    {                                                                                              \
        PluginClass::registerWithRegistrar(registrar);                                             \
    }

// The application's lifecycle as the toolkit reports it. A minimised window counts as hidden.
enum class AppLifecycleState { Resumed, Inactive, Hidden, Paused, Detached };
TK_EXPORT QString toString(AppLifecycleState state);

// The engine: owns the messenger and the plugins, finds the application library by convention,
// loads it and runs its entry routine.
//
// The application library exports `extern "C" void tk_app_main(tk::Engine *)`. The routine runs on
// the event loop; it starts the application's work and returns. A start-up failure is reported
// with Engine::fail(), which ends the run with that exit status.
class TK_EXPORT Engine : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kEntrySymbol = "tk_app_main";
    static constexpr const char *kLibraryName = "App";

    explicit Engine(QWidget *view, QObject *parent = nullptr);
    // Destroys the application's root view first, then the plugins, then closes the messenger
    // (BinaryMessenger::close: the messages still in flight are answered std::nullopt, and so is
    // anything sent after that, at once), and the messenger goes last.
    ~Engine() override;

    BinaryMessenger &messenger() { return *m_messenger; }
    QWidget *view() const { return m_view; }

    PluginRegistrar *registrarForPlugin(const QString &key);
    QStringList pluginKeys() const;
    void keep(QObject *plugin);

    // Registers the plugin of `registrar` to be loaded when it is first used: the first message on
    // any of `channels` loads `library` (a name such as "UrlLauncherPlugin", looked for like the
    // application library), runs its registration entry tk_register_<key> (TK_PLUGIN_ENTRY) and
    // hands the message to the handler the plugin installed. Until then the library is not even
    // mapped. A library that cannot be loaded is reported once; its channels then answer nothing,
    // as channels that nobody serves do.
    void deferPlugin(PluginRegistrar *registrar, const QString &library, const QStringList &channels);
    // Whether the plugin registered under `key` runs (a deferred one: once it has been loaded).
    bool isPluginLoaded(const QString &key) const;
    // Finds and loads the library of every deferred plugin that has not been used yet, and
    // resolves its registration entry without running it: what went wrong, one "<key>: <reason>"
    // each, empty when every plugin would load. For checking an installation.
    QStringList checkPluginLibraries();
    // The application library that run() loaded (empty before, or when the entry was given).
    QString libraryPath() const { return m_library.fileName(); }

    // The folders where the application library and the plugins' libraries are looked for, in
    // order, for a program in `programDir`: beside the program, lib/ beside it, the library folder
    // of an installation (set when the toolkit is built, relative to the program's folder), and in
    // a macOS bundle its Frameworks folder.
    static QStringList libraryFolders(const QString &programDir);
    // The files that may hold the library `name` (the application library by default), in order.
    static QStringList libraryCandidates(const QString &programDir, const QString &name = QLatin1String(kLibraryName));
    // The first candidate that exists, or an empty text.
    static QString findLibrary(const QString &programDir, const QString &name = QLatin1String(kLibraryName));

    // Loads the library (the first candidate that exists, or `libraryPath` when given) and runs its
    // entry routine. On failure returns false, sets errorString() and emits failed().
    bool run(const QString &libraryPath = {});
    // Runs `entry` as the application's entry routine in place of one loaded from the library, for
    // a program that links the application itself (the development harness and the tools built on
    // it). From the application's side nothing differs: current() is this engine while it lives.
    void runEntry(const std::function<void(Engine *)> &entry);
    QString errorString() const { return m_error; }

    // Application side -----------------------------------------------------------------------
    // The engine whose entry routine is running (null before that).
    static Engine *current();
    // Puts the application's root view into the engine's view, replacing what was there.
    void setRootWidget(QWidget *root);
    QWidget *rootWidget() const { return m_root; }
    // Ends the run: prints `message` to the console, shows it in the view and emits failed().
    void fail(const QString &message, int exitCode = 1);

    AppLifecycleState lifecycleState() const;

    // Runs `work` on the turn of the event loop after the view's first frame has been drawn (on
    // the next turn when that has happened already): for work that the first frame does not
    // need. Nothing runs once `context` is gone.
    void afterFirstFrame(QObject *context, std::function<void()> work);
    bool hasDrawnFirstFrame() const { return m_firstFrameDrawn; }

signals:
    void failed(const QString &message, int exitCode);
    void lifecycleStateChanged(tk::AppLifecycleState state);

private:
    struct DeferredPlugin;
    using PluginEntry = void (*)(PluginRegistrar *);
    void loadDeferred(DeferredPlugin &plugin);
    static std::unique_ptr<QLibrary> openPluginLibrary(const DeferredPlugin &plugin, PluginEntry *entry, QString *problem);
    void enter(const std::function<void(Engine *)> &entry);
    void updateLifecycle();
    void runAfterFirstFrame();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_root;
    BinaryMessenger *m_messenger;
    std::vector<std::unique_ptr<PluginRegistrar>> m_registrars;
    std::vector<QPointer<QObject>> m_plugins;
    std::vector<std::unique_ptr<DeferredPlugin>> m_deferred;
    QLibrary m_library;
    QString m_error;
    AppLifecycleState m_lifecycle = AppLifecycleState::Resumed;
    bool m_firstFrameDrawn = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_afterFirstFrame;
};

// The view that a host window installs: it runs an engine and is the plugin registry. Unless told
// otherwise, the engine loads the application on the first turn of the event loop, after the host
// has registered its plugins, and a failure ends the event loop with the failure's exit status:
// at once where nobody can see a window (the offscreen platform), otherwise once the user has
// closed the notice that shows the reason (the host window may never have been shown).
class TK_EXPORT ViewController : public QWidget, public PluginRegistry {
    Q_OBJECT
public:
    // How a failure reaches the user before the run ends; Engine::fail() prints it in any case.
    enum class FailureNotice {
        Automatic, // ConsoleOnly on the offscreen platform, Window everywhere else
        Window,    // a message box with the reason; the run ends when it is closed
        ConsoleOnly,
    };
    struct Options {
        bool runAutomatically = true;
        QString libraryPath; // empty: by convention
        FailureNotice failureNotice = FailureNotice::Automatic;
    };
    explicit ViewController(QWidget *parent = nullptr);
    ViewController(Options options, QWidget *parent = nullptr);
    ~ViewController() override;

    Engine &engine() { return *m_engine; }
    PluginRegistrar *registrarForPlugin(const QString &key) override { return m_engine->registrarForPlugin(key); }

    // The notice of a failure while it is shown, else null.
    QWidget *failureNotice() const { return m_notice; }

private:
    void endRun(const QString &message, int exitCode);

    Engine *m_engine;
    FailureNotice m_failureNotice;
    QPointer<QWidget> m_notice;
};

} // namespace tk

// The entry routine's type, as the application library exports it.
extern "C" {
typedef void (*tk_app_main_fn)(tk::Engine *engine);
}
