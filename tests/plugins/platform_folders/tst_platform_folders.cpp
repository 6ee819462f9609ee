/*
 * Drives the platform-folders plugin through the tk::PlatformFolders client over an engine's
 * messenger. Each test gets a fresh engine with the plugin registered in init. cleanup clears the
 * test root as well as the engine, so one test's root cannot leak into the next. With a root set,
 * every folder getter answers a path under that root and creates the folder there. Without a root,
 * the plugin answers the user's own standard folders. A root that is a regular file makes folder
 * creation fail with the unavailable code.
 */
#include <platform_folders_plugin.h>
#include <tk/engine.h>
#include <tk/platform/platform_folders.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using Getter = QCoro::Task<tk::PlatformResult<QString>> (tk::PlatformFolders::*)() const;
// Registering the member-function-pointer type lets QTest carry it as a data column, so one test
// body covers all four getters.
Q_DECLARE_METATYPE(Getter)

class TestPlatformFolders : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_engine = std::make_unique<tk::Engine>(nullptr);
        PlatformFoldersPlugin::registerWithRegistrar(m_engine->registrarForPlugin(QStringLiteral("PlatformFoldersPlugin")));
    }
    void cleanup()
    {
        // The root is set through a static call and is not owned by the engine, so it is cleared
        // here. The empty value gives withoutARootTheUsersFoldersAreAnswered the unrooted
        // behaviour it expects.
        PlatformFoldersPlugin::setRootForTesting({});
        m_engine.reset();
    }

    void foldersLieUnderTheTestRoot_data()
    {
        QTest::addColumn<Getter>("getter");
        QTest::addColumn<QString>("name");
        QTest::newRow("documents") << Getter(&tk::PlatformFolders::documentsDirectory) << QStringLiteral("Documents");
        QTest::newRow("support") << Getter(&tk::PlatformFolders::applicationSupportDirectory)
                                 << QStringLiteral("Application Support");
        QTest::newRow("cache") << Getter(&tk::PlatformFolders::cacheDirectory) << QStringLiteral("Caches");
        QTest::newRow("temporary") << Getter(&tk::PlatformFolders::temporaryDirectory) << QStringLiteral("tmp");
    }
    void foldersLieUnderTheTestRoot()
    {
        QFETCH(Getter, getter);
        QFETCH(QString, name);
        QTemporaryDir root;
        PlatformFoldersPlugin::setRootForTesting(root.path());
        tk::PlatformFolders folders(m_engine->messenger());
        // Calls the getter that the data row chose on this client; the documents row, for example,
        // must answer <root>/Documents.
        const auto path = QCoro::waitFor((folders.*getter)());
        QVERIFY(path.ok());
        QCOMPARE(path.value(), QDir(root.path()).filePath(name));
        QVERIFY(QFileInfo(path.value()).isDir()); // created on demand
    }

    void withoutARootTheUsersFoldersAreAnswered()
    {
        // A home of its own, so that the folder created on demand is not the developer's.
        QTemporaryDir home;
        // Both variables are saved before being overridden. On restore, XDG_CONFIG_HOME is checked
        // for null because it may have been unset before, and putting an empty value back would
        // not be the same as leaving it unset.
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit());
        auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        tk::PlatformFolders folders(m_engine->messenger());
        const auto documents = QCoro::waitFor(folders.documentsDirectory());
        QVERIFY(documents.ok());
        // cleanPath normalises the standard location so it can be compared with the plugin's
        // answer.
        QCOMPARE(documents.value(),
                 QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
        QVERIFY(documents.value().startsWith(home.path()));
    }

    void aFolderThatCannotBeCreatedIsAnError()
    {
        QTemporaryDir root;
        QFile blocker(root.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A regular file as root means creating Documents below it must fail, which reaches the
        // error path without depending on file permissions.
        PlatformFoldersPlugin::setRootForTesting(blocker.fileName()); // a file, not a folder
        const auto path = QCoro::waitFor(tk::PlatformFolders(m_engine->messenger()).documentsDirectory());
        QVERIFY(!path.ok());
        QCOMPARE(path.error().code, QString::fromLatin1(tk::platform_folders_channel::kErrorUnavailable));
    }

private:
    std::unique_ptr<tk::Engine> m_engine;
};

QTEST_GUILESS_MAIN(TestPlatformFolders)
#include "tst_platform_folders.moc"
