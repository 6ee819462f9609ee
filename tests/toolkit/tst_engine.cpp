/*
 * Checks tk::Engine. It finds the application library by a naming convention, loads it and runs
 * its entry routine or one handed to it, and shows a failure in the view. It answers messages
 * still in flight when it is destroyed, and it maps deferred plugins only on the first message on
 * one of their channels. Library paths come from the STUB_APP_LIBRARY, TOOLKIT_LIBRARY and
 * STUB_PLUGIN_LIBRARY macros. The helpers use dlopen with RTLD_NOLOAD to see whether a library is
 * mapped, and a send that waits at most 5 seconds for a reply.
 */
#include <tk/engine.h>

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <dlfcn.h>

namespace {

// RTLD_NOLOAD returns a handle only if the library is already mapped, and does not map it. The
// handle is closed again so the check leaves the reference count unchanged.
bool mapped(const char *library)
{
    void *handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Sends one message and waits for its answer (std::nullopt: nobody handles the channel).
std::optional<QByteArray> send(tk::Engine &engine, const QString &channel, const QByteArray &message)
{
    bool answered = false;
    std::optional<QByteArray> answer;
    engine.messenger().send(channel, message, [&](std::optional<QByteArray> reply) {
        answered = true;
        answer = std::move(reply);
    });
    // Three outcomes: the reply, nullopt when nobody handles the channel, or a fixed text after 5
    // s with no answer, which no expected value in these tests matches.
    if (!QTest::qWaitFor([&] { return answered; }, 5000))
        return QByteArrayLiteral("no answer at all");
    return answer;
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    // Beside the program, in lib/ beside it, then in the library folder of an installation.
    void conventionLooksBesideTheProgramThenInLibThenInTheInstallation()
    {
        // For /opt/qrv/bin the first two candidates are fixed. The third depends on where the
        // installation keeps its libraries, so only its prefix and file name are checked.
        const QStringList candidates = tk::Engine::libraryCandidates(QStringLiteral("/opt/qrv/bin"));
        QCOMPARE(candidates.mid(0, 2), (QStringList{"/opt/qrv/bin/libApp.so", "/opt/qrv/bin/lib/libApp.so"}));
        QCOMPARE(candidates.size(), 3);
        QVERIFY2(candidates.at(2).startsWith(QStringLiteral("/opt/qrv/lib")) && candidates.at(2).endsWith(QStringLiteral("/libApp.so")),
                 qPrintable(candidates.at(2)));
        // The second argument replaces the default base name App, giving libUrlLauncherPlugin.so.
        QCOMPARE(tk::Engine::libraryCandidates(QStringLiteral("/opt/qrv/bin"), QStringLiteral("UrlLauncherPlugin")).first(),
                 QStringLiteral("/opt/qrv/bin/libUrlLauncherPlugin.so"));
    }

    void loadsTheLibraryAndRunsItsEntry()
    {
        QWidget view;
        tk::Engine engine(&view);
        // The stub library's entry sets a QLabel named stubRoot as the root. The engine puts it
        // inside the view and is Engine::current() afterwards.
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
        // The toolkit library itself loads but has no entry routine, which gives the second kind
        // of failure.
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
        // In both rows the second argument of the single failed signal is 1.
        QCOMPARE(failed.at(0).at(1).toInt(), 1);
        QVERIFY2(engine.errorString().contains(expected), qPrintable(engine.errorString()));
        // The message is shown in the view too.
        auto *shown = qobject_cast<QLabel *>(engine.rootWidget());
        QVERIFY(shown && shown->text() == engine.errorString());
    }

    void conventionFindsTheLibraryInLib()
    {
        QTemporaryDir program;
        // An empty program folder yields an empty string. After the copy, the lib/ candidate is
        // the one found.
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
        // runEntry calls the routine before it returns, with Engine::current() already set to this
        // engine.
        engine.runEntry([&seen](tk::Engine *running) {
            seen = tk::Engine::current();
            running->setRootWidget(new QLabel(QStringLiteral("root")));
        });
        QCOMPARE(seen, &engine);
        QVERIFY(qobject_cast<QLabel *>(engine.rootWidget()));
    }

    // Messages still in flight are answered as the engine goes, once the application's widgets
    // are gone: a screen waiting for an answer never runs inside a half-destroyed window. What
    // such an answer sends in turn is answered too, before the engine has gone.
    void theApplicationGoesBeforeInFlightMessagesAreAnswered()
    {
        QWidget view;
        // Created on the heap so it can be deleted at a chosen point while the handler and
        // callbacks are still set.
        auto *engine = new tk::Engine(&view);
        // QPointer becomes null once the root is deleted, which lets the reply callback see
        // whether the root was gone when it was answered.
        QPointer<QWidget> root = new QWidget;
        engine->setRootWidget(root);
        std::vector<tk::BinaryMessenger::Reply> kept;
        engine->messenger().setMessageHandler(QStringLiteral("never/answers"),
                                              [&kept](const QByteArray &, tk::BinaryMessenger::Reply reply) {
                                                  kept.push_back(std::move(reply));
                                              });
        bool answered = false;
        bool rootAliveAtAnswer = true;
        bool answeredAgain = false;
        engine->messenger().send(QStringLiteral("never/answers"), QByteArrayLiteral("x"),
                                 [&](std::optional<QByteArray>) {
                                     answered = true;
                                     rootAliveAtAnswer = !root.isNull();
                                     // This second send, made from inside the answer, must itself
                                     // be answered with nullopt before delete returns.
                                     engine->messenger().send(QStringLiteral("never/answers"), QByteArrayLiteral("y"),
                                                              [&](std::optional<QByteArray> again) {
                                                                  answeredAgain = !again.has_value();
                                                              });
                                 });
        QTRY_COMPARE(kept.size(), std::size_t(1)); // delivered to the handler, which keeps it
        // Deleting the engine destroys the root and then answers the kept message with no reply;
        // both callbacks run within this delete.
        delete engine;
        QVERIFY(answered);
        QVERIFY(!rootAliveAtAnswer);
        QVERIFY(answeredAgain);
    }

    // A deferred plugin's library is not mapped until the first message on one of its channels;
    // that message and every later one reach the plugin, which registers once.
    void deferredPluginLoadsOnItsFirstMessage()
    {
        QWidget view;
        tk::Engine engine(&view);
        const QStringList channels{"stub/echo", "stub/second"};
        // deferPlugin takes the registrar for the key, the library's base name and the channels
        // that trigger loading.
        engine.deferPlugin(engine.registrarForPlugin(QStringLiteral("StubPlugin")), QStringLiteral("tst_engine_plugin"), channels);
        QVERIFY(!mapped(STUB_PLUGIN_LIBRARY));
        QVERIFY(!engine.isPluginLoaded(QStringLiteral("StubPlugin")));

        // The first message goes to the second channel, which shows that any of the plugin's
        // channels triggers the load.
        QCOMPARE(send(engine, QStringLiteral("stub/second"), "a"), std::optional<QByteArray>("echo:a"));
        QVERIFY(mapped(STUB_PLUGIN_LIBRARY));
        QVERIFY(engine.isPluginLoaded(QStringLiteral("StubPlugin")));
        QCOMPARE(send(engine, QStringLiteral("stub/echo"), "b"), std::optional<QByteArray>("echo:b"));
        void *library = dlopen(STUB_PLUGIN_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        // The stub library exports a count of its registrations. A count of 1 after two messages
        // shows it registered once.
        auto registrations = reinterpret_cast<int (*)()>(dlsym(library, "stub_plugin_registrations"));
        QVERIFY(registrations);
        QCOMPARE(registrations(), 1);
        dlclose(library);
        QCOMPARE(engine.pluginKeys(), QStringList{"StubPlugin"});
    }

    // A library that is missing or lacks the plugin's entry: reported once, and its channels
    // answer nothing, as channels nobody serves.
    void deferredPluginThatCannotLoad_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("warning");
        // One row names a library that cannot be found. The other loads the real stub library
        // under a key whose entry tk_register_OtherPlugin it does not have.
        QTest::newRow("no library") << QStringLiteral("StubPlugin") << QStringLiteral("no_such_plugin")
                                    << QStringLiteral("plugin StubPlugin: its library no_such_plugin was not found.*");
        QTest::newRow("no entry") << QStringLiteral("OtherPlugin") << QStringLiteral("tst_engine_plugin")
                                  << QStringLiteral("plugin OtherPlugin: .* has no entry tk_register_OtherPlugin");
    }
    void deferredPluginThatCannotLoad()
    {
        QFETCH(QString, key);
        QFETCH(QString, library);
        QFETCH(QString, warning);
        QWidget view;
        tk::Engine engine(&view);
        engine.deferPlugin(engine.registrarForPlugin(key), library, {QStringLiteral("stub/echo"), QStringLiteral("stub/second")});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        // Both channels answer nullopt, as unserved channels do.
        QCOMPARE(send(engine, QStringLiteral("stub/echo"), "a"), std::nullopt);
        QCOMPARE(send(engine, QStringLiteral("stub/second"), "b"), std::nullopt);
        QVERIFY(!engine.isPluginLoaded(key));
    }

    // Checking an installation: every plugin not yet used is loaded and its entry found, without
    // registering it; each one that would fail is named with its reason.
    void checkingThePluginLibraries()
    {
        QWidget view;
        tk::Engine engine(&view);
        engine.deferPlugin(engine.registrarForPlugin(QStringLiteral("StubPlugin")), QStringLiteral("tst_engine_plugin"),
                           {QStringLiteral("stub/echo")});
        // The check loads the library and finds the entry but does not register it. So
        // isPluginLoaded stays false, and the first message still registers the plugin.
        QCOMPARE(engine.checkPluginLibraries(), QStringList{});
        QVERIFY(!engine.isPluginLoaded(QStringLiteral("StubPlugin")));
        // Its first use still registers it, once.
        QCOMPARE(send(engine, QStringLiteral("stub/echo"), "a"), std::optional<QByteArray>("echo:a"));

        engine.deferPlugin(engine.registrarForPlugin(QStringLiteral("MissingPlugin")), QStringLiteral("no_such_plugin"),
                           {QStringLiteral("missing/one")});
        engine.deferPlugin(engine.registrarForPlugin(QStringLiteral("OtherPlugin")), QStringLiteral("tst_engine_plugin"),
                           {QStringLiteral("other/one")});
        // StubPlugin, now in use, is not reported. The two plugins deferred after it are reported
        // in the order they were deferred.
        const QStringList problems = engine.checkPluginLibraries();
        QCOMPARE(problems.size(), 2);
        QVERIFY2(problems[0].startsWith(QStringLiteral("MissingPlugin: its library no_such_plugin was not found")),
                 qPrintable(problems[0]));
        QVERIFY2(problems[1].startsWith(QStringLiteral("OtherPlugin: ")) && problems[1].endsWith(QStringLiteral("has no entry tk_register_OtherPlugin")),
                 qPrintable(problems[1]));
    }

    void registrarsAreOnePerKeyInOrder()
    {
        QWidget view;
        tk::Engine engine(&view);
        QVERIFY(engine.registrarForPlugin(QStringLiteral("A")));
        QVERIFY(engine.registrarForPlugin(QStringLiteral("B")));
        // A second request for a key already given returns null, and pluginKeys lists each key
        // once, in the order first requested.
        QVERIFY(!engine.registrarForPlugin(QStringLiteral("A")));
        QCOMPARE(engine.pluginKeys(), (QStringList{"A", "B"}));
    }
};

QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
