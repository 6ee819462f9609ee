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
}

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
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &Engine::updateLifecycle);
}

Engine::~Engine()
{
    if (g_current == this)
        g_current = nullptr;
    // The application goes first: its screens and services must not be running when the
    // messenger answers the messages still in flight as it goes.
    delete m_root.data();
    // Plugins go before the messenger that they serve; the library stays loaded for the process,
    // since code from it may still be referenced by objects being destroyed.
    for (auto it = m_plugins.rbegin(); it != m_plugins.rend(); ++it)
        delete it->data();
    m_plugins.clear();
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

QStringList Engine::libraryCandidates(const QString &programDir)
{
    const QDir dir(programDir);
#if defined(Q_OS_MACOS)
    return {dir.filePath(QStringLiteral("../Frameworks/App.framework/App")),
            dir.filePath(QStringLiteral("libApp.dylib")), dir.filePath(QStringLiteral("lib/libApp.dylib"))};
#elif defined(Q_OS_WIN)
    return {dir.filePath(QStringLiteral("App.dll")), dir.filePath(QStringLiteral("lib/App.dll"))};
#else
    return {dir.filePath(QStringLiteral("libApp.so")), dir.filePath(QStringLiteral("lib/libApp.so"))};
#endif
}

QString Engine::findLibrary(const QString &programDir)
{
    for (const QString &candidate : libraryCandidates(programDir))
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
