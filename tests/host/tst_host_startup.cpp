#include "main_window.h"

#include <platform_folders_plugin.h>

#include <tk/engine.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "offscreen_screens.h"

using FailureNotice = tk::ViewController::FailureNotice;

namespace {

MainWindow::Options heldBack()
{
    MainWindow::Options options;
    options.runEngine = false;
    return options;
}

// A documents folder that cannot be made, for an awaited start-up step that fails: its place is
// taken by a file.
bool blockDocumentsFolder(const QTemporaryDir &root)
{
    QFile blocker(root.filePath(QStringLiteral("Documents")));
    return blocker.open(QIODevice::WriteOnly) && blocker.write("not a folder") > 0;
}

enum class Closing { none, button, titleBar };

} // namespace

Q_DECLARE_METATYPE(Closing)

class TestHostStartup : public QObject {
    Q_OBJECT
private slots:
    void pluginsRegisterInOrder()
    {
        MainWindow window(heldBack());
        QCOMPARE(window.viewController()->engine().pluginKeys(),
                 (QStringList{"FirebaseAuthPlugin", "FirebaseCorePlugin", "BleAdvertiserPlugin", "BleCentralPlugin",
                              "SecureStoragePlugin", "PackageInfoPlugin", "PlatformFoldersPlugin", "ScreenInfoPlugin",
                              "SqlitePlugin", "UrlLauncherPlugin", "WindowManagerPlugin"}));
    }

    // The interface file gives the frame; installing the view must leave it to the program, so
    // that the window system picks neither another position nor another size when it is shown.
    void installingTheViewKeepsTheFrame()
    {
        MainWindow window(heldBack());
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvin Net"));
        QCOMPARE(window.centralWidget(), window.viewController());
        const QRect frame(QPoint(0, 0), QSize(1280, 720));
        QCOMPARE(window.geometry(), frame);
        QVERIFY(window.testAttribute(Qt::WA_Resized));
        QVERIFY2(window.testAttribute(Qt::WA_Moved), "the position was left to the window system");

        // Shown and laid out, the window stands where the frame says, with the frame's size.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QCOMPARE(window.frameGeometry().topLeft(), frame.topLeft());
        QCOMPARE(window.size(), frame.size());
        QCOMPARE(window.viewController()->geometry(), QRect(QPoint(0, 0), frame.size()));
    }

    void missingLibraryEndsTheRunWithStatusOne()
    {
        MainWindow::Options options;
        options.libraryPath = QStringLiteral("/nonexistent/libApp.so");
        MainWindow window(options);
        QSignalSpy failed(&window.viewController()->engine(), &tk::Engine::failed);
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.at(0).at(1).toInt(), 1);
    }

    // A start-up step that the application awaits fails: the reason reaches the user and the run
    // ends with status 1, on the offscreen platform at once, elsewhere once the notice is closed.
    void startUpFailureIsShownThenEndsTheRun_data()
    {
        QTest::addColumn<FailureNotice>("notice");
        QTest::addColumn<Closing>("closing");
        QTest::newRow("offscreen: at once") << FailureNotice::Automatic << Closing::none;
        QTest::newRow("window closed by its button") << FailureNotice::Window << Closing::button;
        QTest::newRow("window closed by its title bar") << FailureNotice::Window << Closing::titleBar;
    }
    void startUpFailureIsShownThenEndsTheRun()
    {
        QFETCH(FailureNotice, notice);
        QFETCH(Closing, closing);
        QTemporaryDir root;
        QVERIFY(blockDocumentsFolder(root));
        PlatformFoldersPlugin::setRootForTesting(root.path());
        MainWindow::Options options;
        options.failureNotice = notice;
        MainWindow window(options);

        // Whatever the notice shows while the run is still going, then its closing.
        QString title, text, reason;
        bool closedWhileRunning = false;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, &window, [&] {
            auto *box = qobject_cast<QMessageBox *>(window.viewController()->failureNotice());
            if (!box || !box->isVisible())
                return;
            watch.stop();
            QVERIFY(box->isWindow());
            title = box->windowTitle();
            text = box->text();
            reason = box->informativeText();
            // The run waits for the user, however long.
            QTimer::singleShot(300, box, [&, box] {
                closedWhileRunning = true;
                if (closing == Closing::button)
                    box->button(QMessageBox::Close)->click();
                else
                    box->close();
            });
        });
        watch.start();
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        giveUp.start(30000);
        // The program's own event loop, as the host's main runs it.
        const int status = QApplication::exec();
        PlatformFoldersPlugin::setRootForTesting({});

        QCOMPARE(status, 1);
        QVERIFY(!window.isVisible());
        if (closing == Closing::none) {
            QCOMPARE(window.viewController()->failureNotice(), nullptr);
            QVERIFY(title.isEmpty());
            return;
        }
        QVERIFY(closedWhileRunning);
        QCOMPARE(title, QStringLiteral("Quorvin Net"));
        QCOMPARE(text, QStringLiteral("Quorvin Net cannot start."));
        QVERIFY2(reason.startsWith(QStringLiteral("The documents folder is not available")), qPrintable(reason));
        QTRY_COMPARE(window.viewController()->failureNotice(), nullptr);
    }

    // The program itself on the offscreen platform: the reason on the console, status 1, at once.
    void programPrintsAStartUpFailureAndEnds()
    {
        QTemporaryDir home;
        QVERIFY(blockDocumentsFolder(home));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No key store: the run must not wait on one.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QRV_HOST_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        QVERIFY2(program.waitForFinished(20000), "the program did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QString console = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(console.contains(QStringLiteral("Quorvin Net cannot start: The documents folder is not available")),
                 qPrintable(console));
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
