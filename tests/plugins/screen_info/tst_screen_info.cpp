/*
 * Registers the screen-info plugin with an engine whose view is a child widget. It then checks
 * that the reported screen list matches QGuiApplication's screens with the primary one first, and
 * that the current screen is the one the enclosing window is on.
 */
#include <screen_info_plugin.h>
#include <tk/engine.h>
#include <tk/platform/screen_info.h>

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

class TestScreenInfo : public QObject {
    Q_OBJECT
private slots:
    void describesTheScreens()
    {
        QWidget window;
        auto *view = new QWidget(&window);
        // The view gives the plugin a widget to ask for its screen; its parent window is what
        // currentScreen is compared against.
        tk::Engine engine(view);
        ScreenInfoPlugin::registerWithRegistrar(engine.registrarForPlugin(QStringLiteral("ScreenInfoPlugin")));
        tk::ScreenInfo info(engine.messenger());

        const auto screens = QCoro::waitFor(info.screens());
        QVERIFY(screens.ok());
        QCOMPARE(screens.value().size(), QGuiApplication::screens().size());
        const QScreen *primary = QGuiApplication::primaryScreen();
        const tk::ScreenDescription &first = screens.value().first();
        QVERIFY(first.primary);
        QCOMPARE(first.name, primary->name());
        QCOMPARE(first.geometry, primary->geometry());
        QCOMPARE(first.availableGeometry, primary->availableGeometry());
        QCOMPARE(first.devicePixelRatio, primary->devicePixelRatio());

        const auto current = QCoro::waitFor(info.currentScreen());
        QVERIFY(current.ok());
        QCOMPARE(current.value().name, window.screen()->name());
    }
};

// QTEST_MAIN rather than the GUI-less variant, because widgets and screens need a full GUI
// application.
QTEST_MAIN(TestScreenInfo)
#include "tst_screen_info.moc"
