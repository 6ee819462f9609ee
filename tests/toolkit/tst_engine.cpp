#include <tk/engine.h>

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void conventionLooksBesideTheProgramThenInLib()
    {
        const QStringList candidates = tk::Engine::libraryCandidates(QStringLiteral("/opt/qrv/bin"));
        QCOMPARE(candidates, (QStringList{"/opt/qrv/bin/libApp.so", "/opt/qrv/bin/lib/libApp.so"}));
    }

    void loadsTheLibraryAndRunsItsEntry()
    {
        QWidget view;
        tk::Engine engine(&view);
        QVERIFY2(engine.run(QStringLiteral(STUB_APP_LIBRARY)), qPrintable(engine.errorString()));
        QCOMPARE(tk::Engine::current(), &engine);
        auto *root = qobject_cast<QLabel *>(engine.rootWidget());
        QVERIFY(root);
        QCOMPARE(root->objectName(), QStringLiteral("stubRoot"));
        QCOMPARE(root->parentWidget(), &view);
    }

    void failsCleanly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/libApp.so") << QStringLiteral("could not be loaded");
        QTest::newRow("no entry routine") << QStringLiteral(TOOLKIT_LIBRARY) << QStringLiteral("has no entry routine");
    }

    void failsCleanly()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QWidget view;
        tk::Engine engine(&view);
        QSignalSpy failed(&engine, &tk::Engine::failed);
        QVERIFY(!engine.run(path));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(1).toInt(), 1);
        QVERIFY2(engine.errorString().contains(expected), qPrintable(engine.errorString()));
        // The message is shown in the view too.
        auto *shown = qobject_cast<QLabel *>(engine.rootWidget());
        QVERIFY(shown && shown->text() == engine.errorString());
    }

    void conventionFindsTheLibraryInLib()
    {
        QTemporaryDir program;
        QCOMPARE(tk::Engine::findLibrary(program.path()), QString());
        QVERIFY(QDir(program.path()).mkdir(QStringLiteral("lib")));
        const QString inLib = program.filePath(QStringLiteral("lib/libApp.so"));
        QVERIFY(QFile::copy(QStringLiteral(STUB_APP_LIBRARY), inLib));
        QCOMPARE(tk::Engine::findLibrary(program.path()), inLib);

        QWidget view;
        tk::Engine engine(&view);
        QVERIFY2(engine.run(tk::Engine::findLibrary(program.path())), qPrintable(engine.errorString()));
        QVERIFY(engine.rootWidget());
    }

    // A program that links the application runs its entry routine the same way.
    void runsAnEntryRoutineHandedToIt()
    {
        QWidget view;
        tk::Engine engine(&view);
        tk::Engine *seen = nullptr;
        engine.runEntry([&seen](tk::Engine *running) {
            seen = tk::Engine::current();
            running->setRootWidget(new QLabel(QStringLiteral("root")));
        });
        QCOMPARE(seen, &engine);
        QVERIFY(qobject_cast<QLabel *>(engine.rootWidget()));
    }

    // Messages still in flight are answered as the engine goes, once the application's widgets
    // are gone: a screen waiting for an answer never runs inside a half-destroyed window.
    void theApplicationGoesBeforeInFlightMessagesAreAnswered()
    {
        QWidget view;
        auto *engine = new tk::Engine(&view);
        QPointer<QWidget> root = new QWidget;
        engine->setRootWidget(root);
        engine->messenger().setMessageHandler(QStringLiteral("never/answers"),
                                              [](const QByteArray &, tk::BinaryMessenger::Reply) {});
        bool answered = false;
        bool rootAliveAtAnswer = true;
        engine->messenger().send(QStringLiteral("never/answers"), QByteArrayLiteral("x"),
                                 [&](std::optional<QByteArray>) {
                                     answered = true;
                                     rootAliveAtAnswer = !root.isNull();
                                 });
        QTest::qWait(10); // delivered to the handler, which keeps it
        delete engine;
        QVERIFY(answered);
        QVERIFY(!rootAliveAtAnswer);
    }

    void registrarsAreOnePerKeyInOrder()
    {
        QWidget view;
        tk::Engine engine(&view);
        QVERIFY(engine.registrarForPlugin(QStringLiteral("A")));
        QVERIFY(engine.registrarForPlugin(QStringLiteral("B")));
        QVERIFY(!engine.registrarForPlugin(QStringLiteral("A")));
        QCOMPARE(engine.pluginKeys(), (QStringList{"A", "B"}));
    }
};

QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
