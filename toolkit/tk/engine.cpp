#include "tk/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

namespace tk {

namespace {

Engine *g_current = nullptr;

// Watches the whole application for the first paint of a widget in the view's window; once that
// frame is complete (the turn of the event loop after the paint) it says so and goes.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget *view, std::function<void()> drawn, QObject *parent)
        : QObject(parent), m_view(view), m_drawn(std::move(drawn))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && m_view) {
            const auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->window() == m_view->window()) {
                m_seen = true;
                QMetaObject::invokeMethod(this, [this] {
                    m_drawn();
                    deleteLater();
                }, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_view;
    std::function<void()> m_drawn;
    bool m_seen = false;
};

} // namespace

QString toString(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::Resumed: return QStringLiteral("resumed");
    case AppLifecycleState::Inactive: return QStringLiteral("inactive");
    case AppLifecycleState::Hidden: return QStringLiteral("hidden");
    case AppLifecycleState::Paused: return QStringLiteral("paused");
    case AppLifecycleState::Detached: return QStringLiteral("detached");
    }
    return {};
}

// ---- PluginRegistrar

PluginRegistrar::PluginRegistrar(Engine &engine, QString key) : m_engine(engine), m_key(std::move(key)) {}

BinaryMessenger &PluginRegistrar::messenger() const { return m_engine.messenger(); }

QWidget *PluginRegistrar::view() const { return m_engine.view(); }

void PluginRegistrar::keep(QObject *plugin) { m_engine.keep(plugin); }

// ---- Engine

Engine::Engine(QWidget *view, QObject *parent)
    : QObject(parent), m_view(view), m_messenger(new BinaryMessenger(this))
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &Engine::updateLifecycle);
        if (view)
            app->installEventFilter(new FirstFrameWatch(view, [this] {
                m_firstFrameDrawn = true;
                runAfterFirstFrame();
            }, this));
    }
}

Engine::~Engine()
{
    if (g_current == this)
        g_current = nullptr;
    // The application goes first: its screens and services must not be running when the
    // messenger answers the messages still in flight.
    delete m_root.data();
    // Plugins go before the messenger that they serve; the library stays loaded for the process,
    // since code from it may still be referenced by objects being destroyed.
    for (auto it = m_plugins.rbegin(); it != m_plugins.rend(); ++it)
        delete it->data();
    m_plugins.clear();
    // Then every call still waiting ends here, while the engine is whole: it is answered as a
    // channel nobody serves, and what the code it resumes sends in turn is answered so at once.
    // No coroutine stays suspended on an answer that cannot come.
    m_messenger->close();
}

PluginRegistrar *Engine::registrarForPlugin(const QString &key)
{
    for (const auto &registrar : m_registrars)
        if (registrar->key() == key)
            return nullptr;
    m_registrars.push_back(std::make_unique<PluginRegistrar>(*this, key));
    return m_registrars.back().get();
}

QStringList Engine::pluginKeys() const
{
    QStringList keys;
    for (const auto &registrar : m_registrars)
        keys << registrar->key();
    return keys;
}

void Engine::keep(QObject *plugin)
{
    if (plugin)
        m_plugins.emplace_back(plugin);
}

// ---- deferred plugins

struct Engine::DeferredPlugin {
    enum class State { Waiting, Loaded, Failed };

    PluginRegistrar *registrar = nullptr;
    QString library;
    QStringList channels;
    State state = State::Waiting;
    // Kept loaded for the rest of the process, like the application library.
    std::unique_ptr<QLibrary> handle;
};

void Engine::deferPlugin(PluginRegistrar *registrar, const QString &library, const QStringList &channels)
{
    if (!registrar)
        return;
    auto deferred = std::make_unique<DeferredPlugin>();
    deferred->registrar = registrar;
    deferred->library = library;
    deferred->channels = channels;
    DeferredPlugin *plugin = deferred.get();
    m_deferred.push_back(std::move(deferred));
    for (const QString &channel : channels) {
        m_messenger->setMessageHandler(channel, [this, plugin, channel](const QByteArray &message, BinaryMessenger::Reply reply) {
            loadDeferred(*plugin);
            // The plugin's own handler answers; after a failure nobody does.
            m_messenger->redeliver(channel, message, std::move(reply));
        });
    }
}

void Engine::loadDeferred(DeferredPlugin &plugin)
{
    if (plugin.state != DeferredPlugin::State::Waiting)
        return;
    // The stand-ins go first: what the plugin installs replaces them, and after a failure the
    // channels are left without a handler.
    for (const QString &channel : std::as_const(plugin.channels))
        m_messenger->setMessageHandler(channel, {});
    plugin.state = DeferredPlugin::State::Failed;
    PluginEntry entry = nullptr;
    QString problem;
    std::unique_ptr<QLibrary> library = openPluginLibrary(plugin, &entry, &problem);
    if (!library) {
        qWarning("plugin %s: %s", qPrintable(plugin.registrar->key()), qPrintable(problem));
        return;
    }
    plugin.handle = std::move(library);
    plugin.state = DeferredPlugin::State::Loaded;
    entry(plugin.registrar);
}

std::unique_ptr<QLibrary> Engine::openPluginLibrary(const DeferredPlugin &plugin, PluginEntry *entry, QString *problem)
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString path = findLibrary(programDir, plugin.library);
    if (path.isEmpty()) {
        *problem = QStringLiteral("its library %1 was not found (looked in: %2)")
                       .arg(plugin.library, libraryFolders(programDir).join(QStringLiteral(", ")));
        return nullptr;
    }
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        *problem = QStringLiteral("it could not be loaded: %1").arg(library->errorString());
        return nullptr;
    }
    const QByteArray entryName = QByteArrayLiteral("tk_register_") + plugin.registrar->key().toLatin1();
    *entry = reinterpret_cast<PluginEntry>(library->resolve(entryName.constData()));
    if (!*entry) {
        *problem = QStringLiteral("%1 has no entry %2").arg(path, QString::fromLatin1(entryName));
        return nullptr;
    }
    return library;
}

QStringList Engine::checkPluginLibraries()
{
    QStringList problems;
    for (const auto &plugin : m_deferred) {
        if (plugin->state == DeferredPlugin::State::Loaded)
            continue;
        PluginEntry entry = nullptr;
        QString problem;
        // Mapped and bound, not registered: the library stays mapped, as a first use would leave it.
        std::unique_ptr<QLibrary> library = openPluginLibrary(*plugin, &entry, &problem);
        if (!library)
            problems << plugin->registrar->key() + QStringLiteral(": ") + problem;
    }
    return problems;
}

bool Engine::isPluginLoaded(const QString &key) const
{
    bool registered = false;
    for (const auto &registrar : m_registrars)
        registered = registered || registrar->key() == key;
    if (!registered)
        return false;
    for (const auto &plugin : m_deferred)
        if (plugin->registrar->key() == key)
            return plugin->state == DeferredPlugin::State::Loaded;
    return true;
}

// ---- finding libraries

QStringList Engine::libraryFolders(const QString &programDir)
{
    const QDir dir(programDir);
    QStringList folders{dir.path(), dir.filePath(QStringLiteral("lib"))};
#ifdef TK_INSTALLED_LIBRARY_FOLDER
    const QString installed = QDir::cleanPath(dir.filePath(QStringLiteral(TK_INSTALLED_LIBRARY_FOLDER)));
    if (!folders.contains(installed))
        folders << installed;
#endif
#if defined(Q_OS_MACOS)
    folders << QDir::cleanPath(dir.filePath(QStringLiteral("../Frameworks")));
#endif
    return folders;
}

QStringList Engine::libraryCandidates(const QString &programDir, const QString &name)
{
    QStringList candidates;
#if defined(Q_OS_MACOS)
    candidates << QDir(programDir).filePath(QStringLiteral("../Frameworks/%1.framework/%1").arg(name));
    const QString file = QStringLiteral("lib%1.dylib").arg(name);
#elif defined(Q_OS_WIN)
    const QString file = name + QStringLiteral(".dll");
#else
    const QString file = QStringLiteral("lib%1.so").arg(name);
#endif
    for (const QString &folder : libraryFolders(programDir))
        candidates << QDir(folder).filePath(file);
    return candidates;
}

QString Engine::findLibrary(const QString &programDir, const QString &name)
{
    for (const QString &candidate : libraryCandidates(programDir, name))
        if (QFileInfo(candidate).isFile())
            return candidate;
    return {};
}

bool Engine::run(const QString &libraryPath)
{
    QString path = libraryPath;
    if (path.isEmpty()) {
        const QString programDir = QCoreApplication::applicationDirPath();
        path = findLibrary(programDir);
        if (path.isEmpty()) {
            fail(QStringLiteral("The application library was not found (looked in: %1)")
                     .arg(libraryCandidates(programDir).join(QStringLiteral(", "))));
            return false;
        }
    }
    m_library.setFileName(path);
    if (!m_library.load()) {
        fail(QStringLiteral("The application library %1 could not be loaded: %2").arg(path, m_library.errorString()));
        return false;
    }
    auto entry = reinterpret_cast<tk_app_main_fn>(m_library.resolve(kEntrySymbol));
    if (!entry) {
        fail(QStringLiteral("The application library %1 has no entry routine %2")
                 .arg(path, QLatin1String(kEntrySymbol)));
        return false;
    }
    enter(entry);
    return true;
}

void Engine::runEntry(const std::function<void(Engine *)> &entry)
{
    if (entry)
        enter(entry);
}

void Engine::enter(const std::function<void(Engine *)> &entry)
{
    if (m_view)
        m_view->window()->installEventFilter(this);
    g_current = this;
    entry(this);
}

Engine *Engine::current() { return g_current; }

void Engine::setRootWidget(QWidget *root)
{
    if (!m_view)
        return;
    auto *layout = m_view->layout();
    if (!layout) {
        layout = new QVBoxLayout(m_view);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    if (m_root && m_root != root)
        m_root->deleteLater();
    m_root = root;
    if (root) {
        root->setParent(m_view);
        layout->addWidget(root);
        root->show();
    }
}

void Engine::fail(const QString &message, int exitCode)
{
    m_error = message;
    std::fprintf(stderr, "Quorvin Net cannot start: %s\n", qPrintable(message));
    std::fflush(stderr);
    if (m_view) {
        auto *label = new QLabel(message);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        setRootWidget(label);
    }
    emit failed(message, exitCode);
}

AppLifecycleState Engine::lifecycleState() const { return m_lifecycle; }

void Engine::afterFirstFrame(QObject *context, std::function<void()> work)
{
    if (!work)
        return;
    m_afterFirstFrame.emplace_back(context, std::move(work));
    if (m_firstFrameDrawn)
        QMetaObject::invokeMethod(this, &Engine::runAfterFirstFrame, Qt::QueuedConnection);
}

void Engine::runAfterFirstFrame()
{
    // Work may ask for more work after the first frame: that runs on a later turn.
    const auto due = std::exchange(m_afterFirstFrame, {});
    for (const auto &[context, work] : due)
        if (context)
            work();
}

bool Engine::eventFilter(QObject *watched, QEvent *event)
{
    if (m_view && watched == m_view->window() && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show
                              || event->type() == QEvent::Hide))
        updateLifecycle();
    return QObject::eventFilter(watched, event);
}

void Engine::updateLifecycle()
{
    AppLifecycleState state = AppLifecycleState::Resumed;
    QWidget *window = m_view ? m_view->window() : nullptr;
    if (window && (window->isMinimized() || !window->isVisible()))
        state = AppLifecycleState::Hidden;
    else if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        state = AppLifecycleState::Inactive;
    if (state != m_lifecycle) {
        m_lifecycle = state;
        emit lifecycleStateChanged(state);
    }
}

// ---- ViewController

ViewController::ViewController(QWidget *parent) : ViewController(Options{}, parent) {}

ViewController::ViewController(Options options, QWidget *parent)
    : QWidget(parent), m_engine(new Engine(this, this)), m_failureNotice(options.failureNotice)
{
    if (options.runAutomatically) {
        QTimer::singleShot(0, m_engine, [engine = m_engine, path = options.libraryPath] { engine->run(path); });
        connect(m_engine, &Engine::failed, this, &ViewController::endRun);
    }
}

ViewController::~ViewController() { delete m_notice; }

void ViewController::endRun(const QString &message, int exitCode)
{
    FailureNotice notice = m_failureNotice;
    if (notice == FailureNotice::Automatic)
        notice = QGuiApplication::platformName() == QLatin1String("offscreen") ? FailureNotice::ConsoleOnly
                                                                                : FailureNotice::Window;
    if (m_notice)
        return; // the first failure's notice stays; closing it ends the run
    if (notice == FailureNotice::ConsoleOnly) {
        QCoreApplication::exit(exitCode);
        return;
    }
    // The host window is usually still hidden at this point: the notice is a window of its own.
    // Plain English, since the application's translations may never have been loaded.
    QString name = window()->windowTitle();
    if (name.isEmpty())
        name = QGuiApplication::applicationDisplayName();
    auto *box = new QMessageBox(QMessageBox::Critical, name, QStringLiteral("%1 cannot start.").arg(name), QMessageBox::Close);
    box->setInformativeText(message);
    box->setEscapeButton(QMessageBox::Close);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the notice ends the run with the failure's status, not as a last window closed would.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    connect(box, &QMessageBox::finished, this, [exitCode] { QCoreApplication::exit(exitCode); });
    m_notice = box;
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace tk
