#include "main_window.h"

#include <platform_folders_plugin.h>

#include <tk/engine.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "offscreen_screens.h"

class TestHostStartup : public QObject {
    Q_OBJECT
private slots:
    void pluginsRegisterInOrder()
    {
        MainWindow window(MainWindow::Options{false, {}});
        QCOMPARE(window.viewController()->engine().pluginKeys(),
                 (QStringList{"FirebaseAuthPlugin", "FirebaseCorePlugin", "BleAdvertiserPlugin", "BleCentralPlugin",
                              "SecureStoragePlugin", "PackageInfoPlugin", "PlatformFoldersPlugin", "ScreenInfoPlugin",
                              "SqlitePlugin", "UrlLauncherPlugin", "WindowManagerPlugin"}));
    }

    void installingTheViewKeepsTheFrame()
    {
        MainWindow window(MainWindow::Options{false, {}});
        // The interface file's frame.
        QCOMPARE(window.size(), QSize(1280, 720));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvin Net"));
        QCOMPARE(window.centralWidget(), window.viewController());
    }

    void missingLibraryEndsTheRunWithStatusOne()
    {
        MainWindow window(MainWindow::Options{true, QStringLiteral("/nonexistent/libApp.so")});
        QSignalSpy failed(&window.viewController()->engine(), &tk::Engine::failed);
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.at(0).at(1).toInt(), 1);
    }

    void startsToAFixedCentredWindow()
    {
        QTemporaryDir root;
        PlatformFoldersPlugin::setRootForTesting(root.path());
        MainWindow window; // loads App beside this program, as the real program does
        QSignalSpy failed(&window.viewController()->engine(), &tk::Engine::failed);
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible() || !failed.isEmpty(), 10000);
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.at(0).at(0).toString()));
        QTRY_COMPARE_WITH_TIMEOUT(window.size(), QSize(1280, 720), 5000);
        QCOMPARE(window.minimumSize(), QSize(1280, 720));
        QCOMPARE(window.maximumSize(), QSize(1280, 720));
        const QRect available = window.screen()->availableGeometry();
        QCOMPARE(window.geometry().center(), available.center());
        window.resize(1600, 900);
        QCOMPARE(window.size(), QSize(1280, 720));
        // The box was opened in the documents folder.
        QTRY_VERIFY(!QDir(root.path()).entryList(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot).isEmpty());
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    if (!useOffscreenScreens(dir, kOneLargeScreen))
        return 1;
    QApplication app(argc, argv);
    TestHostStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_host_startup.moc"
