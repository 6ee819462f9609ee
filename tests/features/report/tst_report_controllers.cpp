/*
 * Tests the support-request and readmission controllers against a fake HTTP service, with no real
 * window or network. Each init builds everything fresh: a method channel answering package-info
 * calls, the fake HTTP service, a current-user notifier, a provider container that points the
 * HTTP, package-info and current-user providers at these, and a shell on a home route whose shown
 * messages are recorded as text. Each test sets how the fake answers, runs a controller task to
 * its end with awaitTask, then checks the request path, the form fields in their order, the state
 * changes, the message shown and which text documents were cleared.
 */
#include "core/providers/auth/current_user_provider.h"
#include "features/report/controllers/readmission_controller.h"
#include "features/report/controllers/report_controller.h"
#include "features/report/providers/readmission_state_provider.h"
#include "features/report/providers/report_state_provider.h"
#include "features/report/services/report_service_provider.h"

#include <tk/method_channel.h>
#include <tk/shell/message_host.h>
#include <tk/shell/shell.h>

#include <QCborMap>
#include <QLabel>
#include <QtTest>

#include "await_task.h"
#include "fake_http_service.h"
#include "model_fixtures.h"
#include "shown_message.h"

using Fields = std::vector<std::pair<QString, QString>>;

class TestReportControllers : public QObject {
    Q_OBJECT
    tk::BinaryMessenger messenger;
    std::unique_ptr<tk::MethodChannel> packageChannel;
    std::shared_ptr<FakeHttpService> http;
    std::shared_ptr<CurrentUserNotifier> currentUser;
    std::unique_ptr<tk::ProviderContainer> container;
    std::unique_ptr<tk::Shell> shell;
    QStringList messages;
    QTextDocument comment, reason, email;

    // Reads the form fields of the last recorded call, so at least one call must exist and its
    // body must hold FormData, or std::get throws.
    Fields sentFields() const { return std::get<FormData>(http->calls.back().body).fields; }

private slots:
    void init()
    {
        // Registered on the same messenger that the PackageInfo override uses, so the version
        // lookup gets this map; the expected app_version below is this version with "desktop " in
        // front.
        packageChannel = std::make_unique<tk::MethodChannel>(messenger, QString::fromLatin1(tk::package_info_channel::kName));
        packageChannel->setMethodCallHandler([](const tk::MethodCall &, tk::MethodChannel::ResultCallback result) {
            result(tk::MethodResult::success(QCborMap{{QLatin1String("appName"), QStringLiteral("Quorvin Net")},
                                                      {QLatin1String("packageName"), QStringLiteral("net.quorvin")},
                                                      {QLatin1String("version"), QStringLiteral("2.3.1")},
                                                      {QLatin1String("buildNumber"), QStringLiteral("7")}}));
        });
        http = std::make_shared<FakeHttpService>();
        currentUser = std::make_shared<CurrentUserNotifier>(nullptr, http);
        container = std::make_unique<tk::ProviderContainer>(std::vector<tk::Override>{
            httpServiceProvider.overrideWithValue(std::shared_ptr<HttpService>(http)),
            packageInfoProvider.overrideWithValue(std::make_shared<tk::PackageInfo>(messenger)),
            currentUserProvider.overrideWithValue(currentUser)});
        shell = std::make_unique<tk::Shell>();
        shell->setRoutes({{"/home_screen", [] { return new QLabel; }}});
        shell->setInitialRoute(QStringLiteral("/home_screen"));
        shell->start();
        messages.clear();
        // Connected after start, and the list is cleared first, so each test sees only the
        // messages its own send produced.
        connect(&shell->messages(), &tk::MessageHost::messageShown, this,
                [this](QWidget *content) { messages << shownMessage(content); });
        // Reset on every init because a successful send empties comment and reason.
        comment.setPlainText(QStringLiteral("The check-in does not work"));
        reason.setPlainText(QStringLiteral("Sign up"));
        email.setPlainText(QStringLiteral("giulia@quorvin.example"));
    }
    void cleanup()
    {
        // The shell is destroyed before the container, the reverse of the order in which init
        // creates them.
        shell.reset();
        container.reset();
    }

    void supportRequest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sent");
        QTest::newRow("200") << 200 << true;
        // A 201 counts as a failure even though the handler answers it without throwing: only the
        // 200 row expects the request to count as sent.
        QTest::newRow("201") << 201 << false;
        QTest::newRow("500") << 500 << false;
    }
    void supportRequest()
    {
        QFETCH(int, status);
        QFETCH(bool, sent);
        // Statuses of 300 and above throw a refusal, the rest are answered with an empty object;
        // so 500 throws while 201 and 200 return normally.
        http->handler = [status](const FakeHttpService::Call &) -> HttpResponse {
            if (status >= 300)
                throw FakeHttpService::refusal(status);
            return FakeHttpService::answer(status, Json::object());
        };
        QList<ReportState> states;
        // The listener stays registered while watch lives, collecting every state the provider
        // moves through during the send.
        auto watch = container->listen(reportStateProvider, [&](ReportState next) { states << next; });
        awaitTask(ReportController().sendReport(*container, shell->currentWidget(), &comment, &reason, &email));
        QCOMPARE(http->calls.back().path, QStringLiteral("/v1/supportRequests/create"));
        QCOMPARE(sentFields(), (Fields{{"email", "giulia@quorvin.example"}, {"object", "Sign up"},
                                       {"text", "The check-in does not work"}, {"app_version", "desktop 2.3.1"}}));
        // The same two states are expected for every row, so the state goes back to initial after
        // a failure as well as after a success.
        QCOMPARE(states, (QList<ReportState>{ReportState::loading, ReportState::initial}));
        QCOMPARE(messages, QStringList{sent ? "success: info.wait-completed.text" : "error: info.error-try-again.text"});
        // Comment and reason are emptied only when the send succeeded; the e-mail is kept in both
        // cases.
        QCOMPARE(comment.toPlainText().isEmpty(), sent);
        QCOMPARE(reason.toPlainText().isEmpty(), sent);
        QCOMPARE(email.toPlainText(), QStringLiteral("giulia@quorvin.example"));
    }

    void readmissionRequest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sent");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("500") << 500 << false;
    }
    void readmissionRequest()
    {
        QFETCH(int, status);
        QFETCH(bool, sent);
        // The profile's id is patched to "1002", which is the value expected in the to_user_id
        // field.
        currentUser->setState(CurrentUser::fromJson(fixtures::patched(fixtures::fullProfile(), "id", "1002")));
        http->handler = [status](const FakeHttpService::Call &) -> HttpResponse {
            if (status >= 300)
                throw FakeHttpService::refusal(status);
            return FakeHttpService::answer(status, Json::object());
        };
        awaitTask(ReadmissionController().sendReadmissionReport(*container, shell->currentWidget(), &comment));
        QCOMPARE(http->calls.back().path, QStringLiteral("/v1/reports/create"));
        // The object is a fixed text rather than the reason document, and no e-mail field is sent.
        QCOMPARE(sentFields(), (Fields{{"object", "Riammissione Utente"}, {"text", "The check-in does not work"},
                                       {"app_version", "desktop 2.3.1"}, {"to_user_id", "1002"}}));
        QCOMPARE(messages, QStringList{sent ? "success: info.report-staff-submitted.text-1 info.report-staff-submitted.text-2"
                                            : "error: info.error-try-again.text"});
        QCOMPARE(comment.toPlainText().isEmpty(), sent);
    }

    void readmissionWithoutUserIsNotSent()
    {
        // No user state was set, so the controller makes no HTTP call, shows the error message and
        // leaves the comment as it was.
        awaitTask(ReadmissionController().sendReadmissionReport(*container, shell->currentWidget(), &comment));
        QVERIFY(http->calls.empty());
        QCOMPARE(messages, QStringList{"error: info.error-try-again.text"});
        QVERIFY(!comment.toPlainText().isEmpty());
    }
};

QTEST_MAIN(TestReportControllers)
#include "tst_report_controllers.moc"
