// The readmission screen in the whole console (tools/app_harness): a suspended staff member is
// sent there by the splash screen.

#include "app_harness.h"

#include "core/providers/auth/current_user_provider.h"
#include "features/report/providers/report_state_provider.h"
#include "features/report/views/readmission_user_screen.h"
#include "features/report/widgets/custom_report_button.h"
#include "localization/app_localization.h"
#include "main_window.h"
#include "utils/color_constant.h"

#include <tk/shell/shell.h>
#include <tk/state.h>

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QtTest>

#include "kit_shell.h"
#include "multipart_fields.h"

using harness::AppHarness;
using std::chrono::milliseconds;

Q_DECLARE_METATYPE(tk::ThemeMode)

namespace {

const QString kScreen = QStringLiteral("/readmission_user_screen");
const QString kReportsPath = QStringLiteral("/v1/reports/create");

} // namespace

class TestReadmissionUserScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> app;

    bool openScreen(const QString &language = QStringLiteral("en"), tk::ThemeMode mode = tk::ThemeMode::Light)
    {
        return app->startAt(kScreen, {.language = language, .theme = mode, .staff = harness::Staff::suspended});
    }

    ReadmissionUserScreen *screen() const
    {
        return qobject_cast<ReadmissionUserScreen *>(app->shell()->currentWidget());
    }
    QPlainTextEdit *commentField() const { return app->find<QPlainTextEdit>(ReadmissionUserScreen::kCommentKey); }
    CustomReportButton *sendButton() const { return app->find<CustomReportButton>(CustomReportButton::kLabelKey); }
    size_t sent() const { return app->server().requestsTo(kReportsPath).size(); }

private slots:
    void init() { app = std::make_unique<AppHarness>(); }
    void cleanup() { app.reset(); }

    // Under the title: the suspension, and what it means for the events of an administrator.
    void explanatoryText()
    {
        QVERIFY2(openScreen(), qPrintable(app->failure()));
        QVERIFY(app->findText(QStringLiteral("Your login details have been temporarily suspended, please contact us.\n\n"
                                             "If you are an admin, all events will be suspended. If you are readmitted, "
                                             "you will need to request their restoration.")));
    }

    // Sending is on exactly while the comment holds something.
    void buttonFollowsTheComment()
    {
        QVERIFY2(openScreen(), qPrintable(app->failure()));
        QVERIFY(screen());
        QVERIFY(sendButton()->isDisabled());
        app->type(commentField(), QStringLiteral("a"));
        QVERIFY(!sendButton()->isDisabled());
        app->press(Qt::Key_Backspace, Qt::NoModifier, commentField());
        QCOMPARE(screen()->commentController()->toPlainText(), QString());
        QVERIFY(sendButton()->isDisabled());
        app->click(sendButton());
        QCOMPARE(sent(), size_t(0));
    }

    // The request carries the comment and the member's id; while it is under way the button is
    // disabled without a spinner (the spinner belongs to the support request); afterwards the
    // comment is empty and sending is off.
    void sendsTheReadmissionRequest()
    {
        QVERIFY(openScreen(QStringLiteral("it")));
        devserver::ScriptedAnswer late;
        late.method = "POST";
        late.path = kReportsPath;
        late.reply = devserver::DevReply::json(200, {{"data", {{"id", 7}}}});
        late.delay = milliseconds(2000);
        app->server().script(late);
        app->type(commentField(), QStringLiteral("Vi prego di riammettermi"));
        app->press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sendButton());
        app->press(Qt::Key_Return);
        QVERIFY(app->waitUntil([&] { return sent() == 1 && sendButton()->isDisabled(); }));
        QVERIFY(!sendButton()->isLoading());
        app->click(sendButton());
        app->advance(milliseconds(1000));
        QCOMPARE(sent(), size_t(1));

        // The spinner follows the support request's progress, on this screen too.
        const auto support = app->container().read(reportStateProvider.notifier());
        support->setLoading();
        QVERIFY(app->waitUntil([&] { return sendButton()->isLoading(); }));
        support->reset();
        QVERIFY(app->waitUntil([&] { return !sendButton()->isLoading(); }));

        app->advance(milliseconds(1200));
        QVERIFY(app->waitUntil([&] { return !app->messages().isEmpty(); }));
        const QString it = QStringLiteral("it");
        QCOMPARE(app->messages(),
                 QStringList{QStringLiteral("success: ")
                             + AppLocalization::translate(QStringLiteral("info.report-staff-submitted.text-1"), it)
                             + QLatin1Char(' ')
                             + AppLocalization::translate(QStringLiteral("info.report-staff-submitted.text-2"), it)});
        const auto fields = multipartFields(app->server().requestsTo(kReportsPath).front().body);
        QCOMPARE(fields.size(), size_t(4));
        QCOMPARE(fields[0], std::make_pair(QStringLiteral("object"), QStringLiteral("Riammissione Utente")));
        QCOMPARE(fields[1], std::make_pair(QStringLiteral("text"), QStringLiteral("Vi prego di riammettermi")));
        QVERIFY(fields[2].second.startsWith(QStringLiteral("desktop ")));
        QCOMPARE(fields[3], std::make_pair(QStringLiteral("to_user_id"), QStringLiteral("1002")));
        // Signed out of the authentication service by the splash screen, the member's session goes
        // on for this request: it carries the token the profile load sent.
        QVERIFY(!app->isSignedIn());
        const QByteArray profileToken = app->server().requestsTo(QStringLiteral("/v1/profile/me")).back().header("authorization");
        QVERIFY(profileToken.startsWith("Bearer "));
        QCOMPARE(app->server().requestsTo(kReportsPath).front().header("authorization"), profileToken);
        QCOMPARE(screen()->commentController()->toPlainText(), QString());
        QVERIFY(sendButton()->isDisabled());
        QCOMPARE(app->currentRoute(), kScreen);
    }

    // A refused request keeps the comment and sending on.
    void failedRequestKeepsTheComment()
    {
        QVERIFY(openScreen());
        app->server().answer("POST", kReportsPath, 500);
        app->type(commentField(), QStringLiteral("Please readmit me"));
        app->click(sendButton());
        QVERIFY(app->waitUntil([&] { return !app->messages().isEmpty(); }));
        QVERIFY(app->messages().front().startsWith(QStringLiteral("error: ")));
        QCOMPARE(screen()->commentController()->toPlainText(), QStringLiteral("Please readmit me"));
        QVERIFY(app->waitUntil([&] { return !sendButton()->isDisabled(); }));
    }

    // A comment taller than the room left scrolls the form: the line being typed stays in view,
    // and so does the button once Tab reaches it.
    void longCommentScrollsTheForm()
    {
        QVERIFY(openScreen());
        QPlainTextEdit *comment = commentField();
        QScrollArea *form = nullptr;
        for (QWidget *w = comment; w && !form; w = w->parentWidget())
            form = qobject_cast<QScrollArea *>(w);
        QVERIFY(form);
        const auto inView = [&](const QWidget *w, const QRect &r) {
            const QRect at(w->mapTo(form->viewport(), r.topLeft()), r.size());
            return form->viewport()->rect().contains(at);
        };
        app->type(comment, QStringLiteral("line"));
        for (int i = 0; i < 20; ++i) {
            app->press(Qt::Key_Return, Qt::NoModifier, comment);
            QTest::keyClicks(comment, QStringLiteral("line"));
        }
        app->settle();
        QVERIFY(form->verticalScrollBar()->maximum() > 0);
        QVERIFY(form->verticalScrollBar()->value() > 0);
        QVERIFY(inView(comment->viewport(), comment->cursorRect()));
        app->press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sendButton());
        app->settle();
        QVERIFY(inView(sendButton(), sendButton()->faceRect().toRect()));
    }

    // The exit link, by click or by keyboard, opens the login screen, which signs the member out.
    void exitLinkOpensTheLoginScreen_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("click") << false;
        QTest::newRow("Tab and Enter") << true;
    }
    void exitLinkOpensTheLoginScreen()
    {
        QFETCH(bool, keyboard);
        QVERIFY(openScreen());
        QWidget *exit = app->find(ReadmissionUserScreen::kExitKey);
        QVERIFY(exit);
        if (keyboard) {
            app->type(commentField(), QStringLiteral("x"));
            app->press(Qt::Key_Tab);
            app->press(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), exit);
            app->press(Qt::Key_Return);
        } else {
            app->click(exit);
        }
        QVERIFY(app->waitForRoute(QStringLiteral("/login_screen")));
        QCOMPARE(tk::Shell::routeArgument(app->shell()->currentWidget()),
                 QVariant(QVariantMap{{QStringLiteral("interceptorLogout"), true}}));
        // The splash screen signed the member out of the authentication service and kept the
        // profile; the login screen's sign-out lets go of the profile too.
        QVERIFY(!app->isSignedIn());
        QVERIFY(app->container().read(currentUserProvider).has_value());
        app->advance(milliseconds(100));
        QVERIFY(app->waitUntil([&] { return !app->container().read(currentUserProvider).has_value(); }));
    }

    // The picture: the 150 × 150 logo 32 from the top, the title 44 below it, the two texts
    // joined by a blank line 200 in from the sides, the gold exit link 18 below the button.
    void pictureOfTheScreen_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::addColumn<QColor>("background");
        QTest::newRow("English, light") << QStringLiteral("en") << tk::ThemeMode::Light
                                        << QColor(ColorConstant::whiteA700());
        QTest::newRow("Italian, dark") << QStringLiteral("it") << tk::ThemeMode::Dark << QColor(0x21, 0x21, 0x21);
    }
    void pictureOfTheScreen()
    {
        QFETCH(QString, language);
        QFETCH(tk::ThemeMode, mode);
        QFETCH(QColor, background);
        QVERIFY(openScreen(language, mode));
        app->settle();
        const auto boxOf = [&](const QWidget *w) { return QRect(w->mapTo(&app->window(), QPoint()), w->size()); };
        const auto tr = [&](const QString &key) { return AppLocalization::translate(key, language); };
        QWidget *logo = app->find(ReadmissionUserScreen::kLogo);
        QWidget *title = app->findText(tr(ReadmissionUserScreen::kTitleKey));
        QWidget *text = app->findText(tr(ReadmissionUserScreen::kTextKey) + QStringLiteral("\n\n")
                                      + tr(ReadmissionUserScreen::kTextMoreKey));
        QWidget *exit = app->find(ReadmissionUserScreen::kExitKey);
        QVERIFY(logo && title && text && exit);
        QCOMPARE(app->textOf(exit), tr(ReadmissionUserScreen::kExitKey));
        QCOMPARE(boxOf(logo), QRect(565, 32, 150, 150));
        QCOMPARE(boxOf(title).top() - boxOf(logo).bottom() - 1, 44);
        QCOMPARE(boxOf(text).left(), 32 + 200);
        QCOMPARE(boxOf(text).right(), 1280 - 32 - 200 - 1);
        const QRect field = boxOf(commentField()->parentWidget());
        QCOMPARE(field.width(), 564);
        QCOMPARE(field.top() - boxOf(text).bottom() - 1, 44);
        QCOMPARE(boxOf(sendButton()).top() - field.bottom() - 1, 22);
        QCOMPARE(boxOf(exit).top() - boxOf(sendButton()).bottom() - 1, 18);
        QCOMPARE(boxOf(exit).center().x(), 639);

        const QImage picture = app->render();
        QCOMPARE(picture.pixelColor(5, 5), background);
        // The top of the mark's ring (its 100 × 100 drawing: radius 30 round the centre, 12 wide).
        QVERIFY(kittest::near(picture.pixelColor(640, 32 + 30), ColorConstant::greenQuorvin()));
        bool gold = false;
        const QRect link = boxOf(exit);
        for (int x = link.left(); x <= link.right() && !gold; ++x)
            for (int y = link.top(); y <= link.bottom() && !gold; ++y)
                gold = kittest::near(picture.pixelColor(x, y), ColorConstant::goldQuorvin(), 6);
        QVERIFY(gold);
    }
};

QTEST_MAIN(TestReadmissionUserScreen)
#include "tst_readmission_user_screen.moc"
