#include "app_harness.h"
#include "core/services/http/http-interceptors/cache_interceptor.h"
#include "core/services/http/http_service_provider.h"
#include "core/services/storage/key_value_storage_service.h"

#include "await_task.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

// The console quits while work it started is still under way.
class TestQuit : public QObject {
    Q_OBJECT
private slots:
    // An answer is recorded in the box, and the console quits before the record is on disk: the
    // write nobody waits for ends with the engine, and lets the store go.
    void recordedAnswerStillBeingWrittenLetsTheStoreGo()
    {
        const QString side = QStringLiteral("quit-side");
        std::weak_ptr<StorageService> store;
        {
            harness::AppHarness app;
            app.server().answer("GET", QStringLiteral("/v1/quit-probe"), 200, {{"data", {{"n", 1}}}});
            QVERIFY2(app.startAt(QStringLiteral("/login_screen")), qPrintable(app.failure()));
            store = app.storage();
            const auto box = std::dynamic_pointer_cast<KeyValueStorageService>(app.storage());
            QVERIFY(box);

            // Another connection holds the box file's write lock, so the record is still on the
            // box's writer when the console quits (for the lock's busy time-out, then it fails).
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), side);
            db.setDatabaseName(box->boxPath());
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")));

            const HttpResponse answer = awaitTask(
                app.container().read(httpServiceProvider)->get(QStringLiteral("/v1/quit-probe"), true));
            QCOMPARE(answer.statusCode, 200);
            QVERIFY(box->has(CacheInterceptor::createStorageKey("GET", app.server().baseUrl(),
                                                                QStringLiteral("/v1/quit-probe"), {})));
        }
        // No turn of the event loop after the quit.
        QVERIFY(store.expired());
        QSqlDatabase::database(side, false).close();
        QSqlDatabase::removeDatabase(side);
    }

    // The event loop ends while a request waits for an answer that does not come: the request is
    // aborted there and then, and the code waiting on it ends (it would otherwise wait for ever,
    // holding the HTTP client, on a reply that the teardown never finishes).
    void requestWaitingAtTheQuitEndsWithIt()
    {
        harness::AppHarness app;
        app.server().noAnswer("GET", QStringLiteral("/v1/quit-probe"));
        QVERIFY2(app.startAt(QStringLiteral("/login_screen")), qPrintable(app.failure()));
        auto outcome = std::make_shared<std::optional<HttpFailureKind>>();
        [](std::shared_ptr<HttpService> http, std::shared_ptr<std::optional<HttpFailureKind>> into) -> QCoro::Task<> {
            try {
                co_await http->get(QStringLiteral("/v1/quit-probe"), true);
            } catch (const HttpFailure &failure) {
                into->emplace(failure.kind());
            }
        }(app.container().read(httpServiceProvider), outcome);
        QVERIFY(app.waitUntil([&] { return !app.server().requestsTo(QStringLiteral("/v1/quit-probe")).empty(); }));
        QVERIFY(!outcome->has_value());
        // What the application hears as its event loop ends.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY(outcome->has_value());
        QCOMPARE(int(**outcome), int(HttpFailureKind::cancelled));
    }
};

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
