// Runs on the offscreen platform with two screens of its own: a large primary one and a small one
// to its right.
#include <tk/engine.h>
#include <tk/platform/window_manager.h>
#include <window_manager_plugin.h>

#include <QApplication>
#include <QCborMap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include "offscreen_screens.h"

namespace ch = tk::window_manager_channel;

namespace {

// Returns whether the result is ok, first logging its error code and message as a warning when it
// is not, so a failing QVERIFY shows the reason.
template <typename T>
bool succeeded(const tk::PlatformResult<T> &result)
{
    if (!result.ok())
        qWarning("%s: %s", qPrintable(result.error().code), qPrintable(result.error().message));
    return result.ok();
}

} // namespace

class TestWindowManager : public QObject {
    Q_OBJECT
private slots:
    // Each case gets a new 400 by 300 window, engine and manager; the manager reaches the plugin
    // only through the engine's messenger, so registration comes before it.
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->setWindowTitle(QStringLiteral("Quorvin Net"));
        m_window->resize(400, 300);
        auto *view = new QWidget(m_window.get()); // the plugin acts on the view's top-level window
        m_engine = std::make_unique<tk::Engine>(view);
        WindowManagerPlugin::registerWithRegistrar(m_engine->registrarForPlugin(QStringLiteral("WindowManagerPlugin")));
        m_manager = std::make_unique<tk::WindowManager>(m_engine->messenger());
    }
    // Teardown runs in reverse of construction: manager, then the engine holding the child view,
    // then the window that owns the view.
    void cleanup()
    {
        m_manager.reset();
        m_engine.reset();
        m_window.reset();
    }

    // Replays a start-up sequence on the hidden window: initialise, wait until ready, normalise
    // style and states, fix the size to 1280 by 720 by making minimum and maximum equal, and only
    // then show.
    void startUpOptionsGiveAFixedCentredWindow()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        // Relies on the large screen from main() being primary with nothing reserved from its
        // area.
        QCOMPARE(screen->availableGeometry().size(), QSize(1920, 1080));
        const QSize size(1280, 720);
        const tk::WindowManager &wm = *m_manager;

        QVERIFY(succeeded(QCoro::waitFor(wm.ensureInitialized())));
        QVERIFY(succeeded(QCoro::waitFor(wm.waitUntilReadyToShow())));
        QVERIFY(m_window->windowHandle());
        QVERIFY(!m_window->isVisible()); // ready, not shown
        QVERIFY(succeeded(QCoro::waitFor(wm.setTitleBarStyle(tk::TitleBarStyle::Normal, true))));
        // Each state is undone only when it is set, so the sequence works whatever state the
        // window came up in.
        if (QCoro::waitFor(wm.isFullScreen()).value())
            QVERIFY(succeeded(QCoro::waitFor(wm.setFullScreen(false))));
        if (QCoro::waitFor(wm.isMaximized()).value())
            QVERIFY(succeeded(QCoro::waitFor(wm.unmaximize())));
        if (QCoro::waitFor(wm.isMinimized()).value())
            QVERIFY(succeeded(QCoro::waitFor(wm.restore())));
        QVERIFY(succeeded(QCoro::waitFor(wm.setSize(size))));
        QVERIFY(succeeded(QCoro::waitFor(wm.center())));
        QVERIFY(succeeded(QCoro::waitFor(wm.setMinimumSize(size))));
        QVERIFY(succeeded(QCoro::waitFor(wm.setMaximumSize(size))));
        QVERIFY(succeeded(QCoro::waitFor(wm.setSkipTaskbar(false))));
        QVERIFY(succeeded(QCoro::waitFor(wm.show())));

        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(QCoro::waitFor(wm.isVisible()).value());
        QCOMPARE(m_window->windowFlags() & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(!(m_window->windowFlags() & Qt::FramelessWindowHint));
        const auto bounds = QCoro::waitFor(wm.getBounds());
        QVERIFY(succeeded(bounds));
        QCOMPARE(bounds.value().size(), size);
        // The frame, not the client area, is what gets centred on the primary screen's available
        // rectangle.
        QCOMPARE(m_window->frameGeometry().center(), screen->availableGeometry().center());
        QCOMPARE(m_window->screen(), screen);

        // Nothing that resizes through Qt gets past minimum = maximum.
        m_window->resize(800, 600);
        QCOMPARE(m_window->size(), size);
        m_window->setGeometry(10, 10, 1600, 900);
        QCOMPARE(m_window->size(), size);
        // A resize through the plugin is held by the same limits: asking for 1000 by 500 still
        // leaves 1280 by 720.
        QVERIFY(succeeded(QCoro::waitFor(wm.setSize(QSize(1000, 500)))));
        QCOMPARE(QCoro::waitFor(wm.getSize()).value(), size);
        QCOMPARE(m_window->windowHandle()->minimumSize(), size);
        QCOMPARE(m_window->windowHandle()->maximumSize(), size);
    }

    // Puts a 1280 by 720 window on the second screen and checks that center() uses that screen's
    // available area, not the primary one's.
    void centringUsesTheWindowsOwnScreen()
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        // Index 1 is the second screen listed in main(), 1024 by 600 at x 1920.
        QScreen *small = screens.at(1);
        m_window->setGeometry(QRect(small->geometry().topLeft() + QPoint(10, 10), QSize(1280, 720)));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QCOMPARE(m_window->screen(), small);

        QVERIFY(succeeded(QCoro::waitFor(m_manager->center())));
        // Wider and taller than the small screen's 1024 by 600: the top-left corner stays on it, so
        // the title bar can still be reached.
        QCOMPARE(m_window->frameGeometry().topLeft(), small->availableGeometry().topLeft());

        // At 400 by 200 the window fits on the small screen, so its frame centre now matches that
        // screen's available centre.
        m_window->resize(400, 200);
        QVERIFY(succeeded(QCoro::waitFor(m_manager->center())));
        QCOMPARE(m_window->frameGeometry().center(), small->availableGeometry().center());
    }

    // show() must bring a minimised window back, not merely leave it visible and minimised.
    void showRestoresAMinimisedWindow()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(succeeded(QCoro::waitFor(m_manager->minimize())));
        QVERIFY(QCoro::waitFor(m_manager->isMinimized()).value());
        QVERIFY(succeeded(QCoro::waitFor(m_manager->show())));
        QVERIFY(!QCoro::waitFor(m_manager->isMinimized()).value());
        QVERIFY(m_window->isVisible());
    }

    // Each state is entered and left through the manager, and the query afterwards must reflect
    // both steps.
    void windowStatesComeAndGo()
    {
        const tk::WindowManager &wm = *m_manager;
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(succeeded(QCoro::waitFor(wm.maximize())));
        QVERIFY(QCoro::waitFor(wm.isMaximized()).value());
        QVERIFY(succeeded(QCoro::waitFor(wm.unmaximize())));
        QVERIFY(!QCoro::waitFor(wm.isMaximized()).value());

        QVERIFY(succeeded(QCoro::waitFor(wm.setFullScreen(true))));
        QVERIFY(QCoro::waitFor(wm.isFullScreen()).value());
        QVERIFY(succeeded(QCoro::waitFor(wm.setFullScreen(false))));
        QVERIFY(!QCoro::waitFor(wm.isFullScreen()).value());

        QVERIFY(succeeded(QCoro::waitFor(wm.minimize())));
        QVERIFY(succeeded(QCoro::waitFor(wm.restore())));
        QVERIFY(!QCoro::waitFor(wm.isMinimized()).value());
    }

    // Changing a widget's flags in Qt hides it, so each step checks that the window stays visible
    // and that the Tool type from skip-taskbar and the title-bar hints survive one another's
    // changes.
    void flagsChangesKeepTheWindowShown()
    {
        const tk::WindowManager &wm = *m_manager;
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

        QVERIFY(succeeded(QCoro::waitFor(wm.setSkipTaskbar(true))));
        QCOMPARE(m_window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(m_window->isVisible());
        QVERIFY(succeeded(QCoro::waitFor(wm.setTitleBarStyle(tk::TitleBarStyle::Hidden))));
        QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(m_window->windowFlags() & Qt::WindowType_Mask, Qt::Tool);

        // Normal with false keeps the frame but drops the close-button hint.
        QVERIFY(succeeded(QCoro::waitFor(wm.setTitleBarStyle(tk::TitleBarStyle::Normal, false))));
        QVERIFY(!(m_window->windowFlags() & Qt::FramelessWindowHint));
        QVERIFY(!(m_window->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(succeeded(QCoro::waitFor(wm.setTitleBarStyle(tk::TitleBarStyle::Normal, true))));
        QVERIFY(succeeded(QCoro::waitFor(wm.setSkipTaskbar(false))));
        QCOMPARE(m_window->windowFlags() & Qt::WindowType_Mask, Qt::Window);
        // After returning to normal with a close button and leaving skip-taskbar, no frameless or
        // customise hint may be left behind.
        QVERIFY(!(m_window->windowFlags() & (Qt::FramelessWindowHint | Qt::CustomizeWindowHint)));
        QVERIFY(m_window->isVisible());
    }

    // Each row names a channel method and an argument it must refuse: a zero or negative size, a
    // width far too large, a width sent as text, no argument map at all, an unknown style name,
    // and a number where a boolean is expected.
    void badArgumentsAreRefused_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QCborValue>("arguments");
        auto size = [](QCborValue w, QCborValue h) {
            return QCborValue(QCborMap{{QStringLiteral("width"), w}, {QStringLiteral("height"), h}});
        };
        QTest::newRow("zero size") << QString::fromLatin1(ch::kSetSize) << size(0, 720);
        QTest::newRow("negative minimum") << QString::fromLatin1(ch::kSetMinimumSize) << size(-1, 720);
        // 1 << 30 is a width of 1073741824.
        QTest::newRow("huge maximum") << QString::fromLatin1(ch::kSetMaximumSize) << size(1 << 30, 720);
        QTest::newRow("size as text") << QString::fromLatin1(ch::kSetSize) << size(QStringLiteral("1280"), 720);
        QTest::newRow("no size") << QString::fromLatin1(ch::kSetSize) << QCborValue();
        QTest::newRow("unknown style") << QString::fromLatin1(ch::kSetTitleBarStyle)
                                       << QCborValue(QCborMap{{QStringLiteral("titleBarStyle"), QStringLiteral("fancy")}});
        QTest::newRow("full screen as number") << QString::fromLatin1(ch::kSetFullScreen)
                                               << QCborValue(QCborMap{{QStringLiteral("isFullScreen"), 1}});
    }
    // Calls the channel directly with raw CBOR, bypassing the typed WindowManager, and expects
    // invalid-argument with the window's size and flags unchanged.
    void badArgumentsAreRefused()
    {
        QFETCH(QString, method);
        QFETCH(QCborValue, arguments);
        const QSize before = m_window->size();
        const Qt::WindowFlags flags = m_window->windowFlags();
        tk::MethodChannel channel(m_engine->messenger(), QString::fromLatin1(ch::kName));
        const tk::MethodResult result = QCoro::waitFor(channel.invokeMethod(method, arguments));
        QVERIFY(result.isError());
        QCOMPARE(result.error().code, QStringLiteral("invalid-argument"));
        QCOMPARE(m_window->size(), before);
        QCOMPARE(m_window->windowFlags(), flags);
    }

    // The widget is destroyed while the engine and manager remain, so later calls must fail with
    // the no-window code.
    void aWindowThatIsGoneIsReported()
    {
        m_window.reset();
        const auto result = QCoro::waitFor(m_manager->getBounds());
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, QString::fromLatin1(ch::kErrorNoWindow));
    }

private:
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<tk::Engine> m_engine;
    std::unique_ptr<tk::WindowManager> m_manager;
};

// The screens are set up from the JSON before QApplication is made; if that setup fails, the run
// ends with 1 before any case runs, and dir lives until main returns.
int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    if (!useOffscreenScreens(dir, R"({"screens": [
        {"name": "large", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "small", "x": 1920, "y": 0, "width": 1024, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})"))
        return 1;
    QApplication app(argc, argv);
    TestWindowManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_manager.moc"
