// The report page in the whole console (tools/app_harness), shown through a route of its own.

#include "app_harness.h"

#include "features/report/views/report_staff_screen.h"
#include "features/report/widgets/custom_report_button.h"
#include "features/report/widgets/reason_picker.h"
#include "localization/app_localization.h"
#include "main_window.h"
#include "utils/color_constant.h"
#include "widget/kit_context.h"

#include <tk/shell/shell.h>
#include <tk/views/page_view.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QtTest>

#include "kit_shell.h"
#include "multipart_fields.h"

using harness::AppHarness;
using std::chrono::milliseconds;

// Needed so that tk::ThemeMode can be a column of QTest data.
Q_DECLARE_METATYPE(tk::ThemeMode)

namespace {

// Added to the shell by openPage only; it is not one of the app's own routes.
const QString kRoute = QStringLiteral("/test/report_staff");
const QString kSupportPath = QStringLiteral("/v1/supportRequests/create");
const QString kEmail = QStringLiteral("giulia.r@quorvin.example");
const QString kComment = QStringLiteral("The check-in does not work");

} // namespace

class TestReportStaffScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> app;

    // Returns false if the harness cannot start, leaving the reason in app->failure(), or if the
    // route cannot be opened.
    bool openPage(const QString &language = QStringLiteral("en"), tk::ThemeMode mode = tk::ThemeMode::Light)
    {
        if (!app->startAt(QStringLiteral("/home_screen"),
                          {.language = language, .theme = mode, .staff = harness::Staff::complete}))
            return false;
        app->shell()->addRoute({kRoute, [] { return new ReportStaffScreen; }});
        return app->open(kRoute);
    }

    // The picker replaces the page as the shell's current widget, so page(), reason() and the
    // controller checks may only be used while the picker is closed.
    ReportStaffScreen *page() const { return qobject_cast<ReportStaffScreen *>(app->shell()->currentWidget()); }
    QPlainTextEdit *emailField() const { return app->find<QPlainTextEdit>(ReportStaffScreen::kEmailKey); }
    QPlainTextEdit *commentField() const { return app->find<QPlainTextEdit>(ReportStaffScreen::kCommentKey); }
    QWidget *reasonField() const { return app->find(ReportStaffScreen::kReasonKey); }
    CustomReportButton *sendButton() const { return app->find<CustomReportButton>(CustomReportButton::kLabelKey); }
    // The reason is read back from the page's object controller, the document that is sent as the
    // "object" field.
    QString reason() const { return page()->objectController()->toPlainText(); }
    ReasonPicker *picker() const { return qobject_cast<ReasonPicker *>(app->shell()->currentWidget()); }

    // Returns false if the picker does not become the current widget before waitUntil gives up.
    bool openPicker()
    {
        app->click(reasonField());
        return app->waitUntil([&] { return picker() != nullptr; });
    }
    // Scrolls first because an item's visual rect lies outside the viewport while the item is out
    // of view, so a click there would miss it; afterwards it waits for the picker to close but
    // ignores the result.
    void clickRow(int row)
    {
        QListWidget *list = picker()->list();
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        app->waitUntil([&] { return !picker(); });
    }
    // A valid e-mail and a comment, and the first reason.
    bool fillIn()
    {
        app->type(emailField(), kEmail);
        app->type(commentField(), kComment);
        if (!openPicker())
            return false;
        clickRow(0);
        // Reports whether the e-mail, the comment and the first reason together enabled sending.
        return !sendButton()->isDisabled();
    }
    // Counts the requests to the support path that the harness's server has recorded, whatever
    // their answers.
    size_t sent() const { return app->server().requestsTo(kSupportPath).size(); }
    // The next support request is answered with success 2 s later (on the console's clock).
    void answerLate()
    {
        devserver::ScriptedAnswer late;
        late.method = "POST";
        late.path = kSupportPath;
        late.reply = devserver::DevReply::json(200, {{"data", {{"id", 1}}}});
        late.delay = milliseconds(2000);
        // The script only takes effect for a request made after this call, so tests script before
        // they fill in and send.
        app->server().script(late);
    }

private slots:
    void init() { app = std::make_unique<AppHarness>(); }
    void cleanup() { app.reset(); }

    // Sending waits for the reason even when the e-mail and the comment are there.
    void sendingWaitsForTheReason()
    {
        QVERIFY2(openPage(), qPrintable(app->failure()));
        // An empty page starts with sending off.
        QVERIFY(sendButton()->isDisabled());
        app->type(emailField(), kEmail);
        app->type(commentField(), kComment);
        QVERIFY(sendButton()->isDisabled());
        // A click on the disabled button sends nothing; the count checked at the end stays 0.
        app->click(sendButton());
        QVERIFY(openPicker());
        // The picker offers 24 reasons.
        QCOMPARE(picker()->list()->count(), 24);
        clickRow(0);
        QCOMPARE(reason(), QStringLiteral("Sign up"));
        QVERIFY(!sendButton()->isDisabled());
        QCOMPARE(sent(), size_t(0));
    }

    // What the e-mail field must hold, the reason and the comment being there.
    void emailDecidesSending_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("enabled");
        // Rows cover blanks only, a blank before the at sign, no full stop after it, and an
        // address that is accepted.
        QTest::newRow("blanks only") << QStringLiteral("   ") << false;
        QTest::newRow("blank before the at sign") << QStringLiteral("giulia @quorvin.example") << false;
        QTest::newRow("no full stop after the at sign") << QStringLiteral("giulia@quorvin") << false;
        QTest::newRow("address") << kEmail << true;
    }
    void emailDecidesSending()
    {
        QFETCH(QString, email);
        QFETCH(bool, enabled);
        QVERIFY(openPage());
        app->type(commentField(), kComment);
        QVERIFY(openPicker());
        // Any reason will do here; row 4 only makes the reason non-empty.
        clickRow(4);
        QVERIFY(sendButton()->isDisabled());
        app->type(emailField(), email);
        // The controller must hold exactly what was typed, blanks included, before the button's
        // state is compared.
        QCOMPARE(page()->emailController()->toPlainText(), email);
        QCOMPARE(!sendButton()->isDisabled(), enabled);
        // Erasing the comment turns sending off again.
        page()->commentController()->clear();
        QVERIFY(sendButton()->isDisabled());
    }

    // Closed without a choice, the picker leaves the reason that was there.
    void closingThePickerKeepsTheReason_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close glyph") << QStringLiteral("close");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("click outside") << QStringLiteral("outside");
    }
    void closingThePickerKeepsTheReason()
    {
        QFETCH(QString, how);
        QVERIFY(openPage());
        QVERIFY(fillIn());
        QVERIFY(openPicker());
        if (how == QLatin1String("close"))
            app->click(app->find(ReasonPicker::kCloseName));
        else if (how == QLatin1String("escape"))
            app->press(Qt::Key_Escape);
        else {
            // At x 20 the point lies left of the picker, whose 364-wide box is centred near x 639,
            // so the widget found there is the barrier behind the dialog; the click is mapped into
            // its own coordinates.
            const QPoint outside(20, 360);
            QWidget *barrier = app->window().childAt(outside);
            QTest::mouseClick(barrier, Qt::LeftButton, {}, barrier->mapFrom(&app->window(), outside));
        }
        QVERIFY(app->waitUntil([&] { return !picker(); }));
        // Closing the picker returns to the report page rather than leaving the route.
        QCOMPARE(app->shell()->currentRouteName(), kRoute);
        QCOMPARE(reason(), QStringLiteral("Sign up"));
        QVERIFY(!sendButton()->isDisabled());
    }

    // Every reason can be read whole: one too long for a row's line wraps and its row grows; a
    // short one keeps the dense row's height.
    void longReasonsWrap_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("de") << QStringLiteral("de");
        QTest::newRow("fr") << QStringLiteral("fr");
        QTest::newRow("ru") << QStringLiteral("ru");
    }
    void longReasonsWrap()
    {
        QFETCH(QString, language);
        QVERIFY(openPage(language));
        QVERIFY(openPicker());
        QListWidget *list = picker()->list();
        // Widths are measured with the theme's titleSmall font, taken as the font of the rows.
        const QFontMetrics metrics(kit::theme(list).textTheme.titleSmall.font());
        // The text's room is the viewport width less the row padding on both sides.
        const int room = list->viewport()->width() - 2 * ReasonPicker::kRowPadding;
        int wrapped = 0;
        for (int i = 0; i < list->count(); ++i) {
            const QString text = list->item(i)->text();
            const QRect row = list->visualItemRect(list->item(i));
            // Every row, short or wrapped, spans the whole viewport width.
            QCOMPARE(row.width(), list->viewport()->width());
            if (metrics.horizontalAdvance(text) <= room) {
                QCOMPARE(row.height(), ReasonPicker::kRowHeight);
                continue;
            }
            ++wrapped;
            // A height of 1 << 20 leaves only the width to limit the text, so the rect's height is
            // that of all its wrapped lines.
            const QRect needed = metrics.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text);
            QVERIFY2(needed.height() > metrics.height(), qPrintable(text));
            // Its lines with the room above and below that a one-line row has.
            QVERIFY2(row.height() - needed.height() >= ReasonPicker::kRowHeight - metrics.height(), qPrintable(text));
        }
        // The long languages have reasons that need a second line.
        QCOMPARE(wrapped > 0, language != QLatin1String("en"));
    }

    // The page by keyboard alone: Tab in the visual order, the picker by arrows and Enter, Enter
    // in the comment starts a new line, Space on the button sends.
    void keyboardAlone()
    {
        QVERIFY(openPage());
        app->type(emailField(), kEmail);
        // Tab from the e-mail field goes to the reason field, not to the comment below it in the
        // layout tree.
        app->press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), reasonField());
        app->press(Qt::Key_Return);
        // Return on the reason field opens the picker with keyboard focus already in its list.
        QVERIFY(app->waitUntil([&] { return picker() && picker()->list()->hasFocus(); }));
        app->press(Qt::Key_Down);
        app->press(Qt::Key_Down);
        // Two Down presses and Return choose a row; the chosen reason is checked by its English
        // text.
        app->press(Qt::Key_Return);
        QVERIFY(app->waitUntil([&] { return !picker(); }));
        QCOMPARE(reason(), QStringLiteral("Terms, Privacy and Cookies"));
        // When the picker closes, focus comes back to the reason field so Tab continues from
        // there.
        QCOMPARE(QApplication::focusWidget(), reasonField());

        app->press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), commentField());
        QTest::keyClicks(commentField(), QStringLiteral("first line"));
        // Return inside the comment inserts a line break and does not send, as the count of 0
        // below shows.
        app->press(Qt::Key_Return);
        QTest::keyClicks(commentField(), QStringLiteral("second line"));
        QCOMPARE(page()->commentController()->toPlainText(), QStringLiteral("first line\nsecond line"));
        QCOMPARE(sent(), size_t(0));

        app->press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sendButton());
        // Space on the focused button sends once the reason, e-mail and comment are all set.
        app->press(Qt::Key_Space);
        QVERIFY(app->waitUntil([&] { return sent() == 1; }));
    }

    // An Italian member's reason is sent as the text the member saw; the body's fields come in
    // their order.
    void reasonIsSentAsShown()
    {
        QVERIFY(openPage(QStringLiteral("it")));
        app->type(emailField(), kEmail);
        app->type(commentField(), kComment);
        QVERIFY(openPicker());
        // The last row, index 23, shows the text of key report-staff.checkbox-21, so row indices
        // and key numbers differ.
        QCOMPARE(picker()->list()->item(23)->text(),
                 AppLocalization::translate(QStringLiteral("report-staff.checkbox-21"), QStringLiteral("it")));
        clickRow(0);
        QCOMPARE(reason(), QStringLiteral("Registrazione"));
        app->click(sendButton());
        QVERIFY(app->waitUntil([&] { return sent() == 1; }));
        const devserver::DevRequest request = app->server().requestsTo(kSupportPath).front();
        // The body is multipart form data; multipartFields returns its parts in the order they
        // were sent.
        QVERIFY(request.header("content-type").startsWith("multipart/form-data"));
        const auto fields = multipartFields(request.body);
        QCOMPARE(fields.size(), size_t(4));
        QCOMPARE(fields[0], std::make_pair(QStringLiteral("email"), kEmail));
        QCOMPARE(fields[1], std::make_pair(QStringLiteral("object"), QStringLiteral("Registrazione")));
        QCOMPARE(fields[2], std::make_pair(QStringLiteral("text"), kComment));
        QCOMPARE(fields[3].first, QStringLiteral("app_version"));
        // Only the "desktop " prefix of the version is checked.
        QVERIFY(fields[3].second.startsWith(QStringLiteral("desktop ")));
        QVERIFY(app->waitUntil([&] { return !app->messages().isEmpty(); }));
        QCOMPARE(app->messages(), QStringList{QStringLiteral("success: Operazione conclusa con successo.")});
    }

    // While the request is under way the button spins and takes no press; after the answer the
    // comment and the reason are empty, the e-mail stays and sending is off.
    void sendingSpinsThenClearsTheReport()
    {
        QVERIFY(openPage());
        answerLate();
        QVERIFY(fillIn());
        app->click(sendButton());
        // The answer comes 2000 ms later on the console's clock, so the button is still loading
        // here.
        QVERIFY(app->waitUntil([&] { return sendButton()->isLoading(); }));
        QVERIFY(sendButton()->isDisabled());
        QVERIFY(app->waitUntil([&] { return sent() == 1; }));
        // A click and a Space while loading must not start a second request; the count is checked
        // to be 1 after the answer.
        app->click(sendButton());
        app->press(Qt::Key_Space, Qt::NoModifier, sendButton());
        // After 1000 of the 2000 ms no message may appear; the wait must time out and return
        // false.
        app->advance(milliseconds(1000));
        QVERIFY(sendButton()->isLoading());
        QVERIFY(app->waitUntil([&] { return !app->messages().isEmpty(); }, milliseconds(1000)) == false);

        // 1000 + 1200 = 2200 ms passes the 2000 ms delay, so the answer arrives now.
        app->advance(milliseconds(1200));
        QVERIFY(app->waitUntil([&] { return !app->messages().isEmpty(); }));
        QCOMPARE(app->messages(), QStringList{QStringLiteral("success: Operation completed successfully.")});
        QCOMPARE(sent(), size_t(1));
        QVERIFY(!sendButton()->isLoading());
        // After success comment and reason are empty and the e-mail stays; the empty reason turns
        // sending off.
        QCOMPARE(page()->commentController()->toPlainText(), QString());
        QCOMPARE(reason(), QString());
        QCOMPARE(page()->emailController()->toPlainText(), kEmail);
        QVERIFY(sendButton()->isDisabled());
    }

    // A failed send keeps every text for another try.
    void failedSendKeepsTheTexts()
    {
        QVERIFY(openPage());
        // A 201 answer is treated as a failure, the same rule the controller test shows.
        app->server().answer("POST", kSupportPath, 201, {{"data", nlohmann::json::object()}});
        QVERIFY(fillIn());
        app->click(sendButton());
        QVERIFY(app->waitUntil([&] { return !app->messages().isEmpty(); }));
        QCOMPARE(app->messages(),
                 QStringList{QStringLiteral("error: ")
                             + AppLocalization::translate(QStringLiteral("info.error-try-again.text"), QStringLiteral("en"))});
        QCOMPARE(page()->commentController()->toPlainText(), kComment);
        QCOMPARE(reason(), QStringLiteral("Sign up"));
        QCOMPARE(page()->emailController()->toPlainText(), kEmail);
        // Waited for, since the button may leave its loading state only after the message is
        // shown.
        QVERIFY(app->waitUntil([&] { return !sendButton()->isDisabled() && !sendButton()->isLoading(); }));
    }

    // As the second page of a page view: leaving the page deletes it, also while its report is
    // under way (the answer then only shows its message), and the next visit starts empty.
    void nextVisitStartsEmpty()
    {
        QVERIFY(app->startAt(QStringLiteral("/home_screen"), {.staff = harness::Staff::complete}));
        QPointer<tk::PageView> pages;
        // The builder stores the view in the local QPointer; it runs within app->open while that
        // pointer is still in scope, and the pointer turns null if the view is deleted.
        app->shell()->addRoute({QStringLiteral("/test/pages"), [&pages] {
                                    auto *view = new tk::PageView;
                                    view->setPageBuilder([](int index) -> QWidget * {
                                        // Of the three pages only index 1 is a report screen; the
                                        // others are empty widgets.
                                        return index == 1 ? new ReportStaffScreen : new QWidget;
                                    });
                                    view->setPageCount(3);
                                    pages = view;
                                    return view;
                                }});
        QVERIFY(app->open(QStringLiteral("/test/pages")));
        pages->jumpToPage(1);
        QVERIFY(app->waitUntil([&] { return sendButton() != nullptr; }));
        answerLate();
        QVERIFY(fillIn());
        app->click(sendButton());
        QVERIFY(app->waitUntil([&] { return sent() == 1 && sendButton()->isLoading(); }));

        // Holds the first report page weakly so its deletion on leaving can be seen as the pointer
        // turning null.
        const QPointer<QWidget> first = pages->pageWidget(1);
        pages->jumpToPage(2);
        QVERIFY(app->waitUntil([&] { return !first; }));
        // 2500 ms passes the 2000 ms delay, so the answer arrives after its page is gone and only
        // its message is shown.
        app->advance(milliseconds(2500));
        QVERIFY(app->waitUntil([&] { return !app->messages().isEmpty(); }));
        QCOMPARE(app->messages(), QStringList{QStringLiteral("success: Operation completed successfully.")});

        pages->jumpToPage(1);
        QVERIFY(app->waitUntil([&] { return sendButton() != nullptr; }));
        // The page view has built a new ReportStaffScreen, so its fields start empty.
        auto *again = qobject_cast<ReportStaffScreen *>(pages->pageWidget(1));
        QVERIFY(again);
        QCOMPARE(again->emailController()->toPlainText(), QString());
        QCOMPARE(again->objectController()->toPlainText(), QString());
        QVERIFY(sendButton()->isDisabled());
        QVERIFY(!sendButton()->isLoading());
    }

    // A switch of language looks the page's texts up again and keeps what was typed and picked.
    void languageSwitchKeepsTheReport()
    {
        QVERIFY(openPage());
        QVERIFY(fillIn());
        // The language is switched through the shell's locale while the page stays open.
        app->shell()->setLocale(tk::Locale(QStringLiteral("it")));
        QVERIFY(app->findText(QStringLiteral("Segnala allo Staff")));
        QCOMPARE(sendButton()->text(), QStringLiteral("INVIA"));
        QCOMPARE(emailField()->placeholderText(), QStringLiteral("E-mail"));
        QCOMPARE(page()->emailController()->toPlainText(), kEmail);
        QCOMPARE(reason(), QStringLiteral("Sign up"));
        QVERIFY(!sendButton()->isDisabled());
        QVERIFY(openPicker());
        QCOMPARE(picker()->list()->item(0)->text(), QStringLiteral("Registrazione"));
    }

    // The picture: the fields 564 wide, centred, 22 apart; the notice 200 in from the page's
    // insets; the gold ellipsis at the reason's end; the picker's box of 364 × 570 with rows 40 high.
    void pictureOfThePage_data()
    {
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::addColumn<QColor>("background");
        // The light page background is ColorConstant::whiteA700(), the dark one 0x212121.
        QTest::newRow("light") << tk::ThemeMode::Light << QColor(ColorConstant::whiteA700());
        QTest::newRow("dark") << tk::ThemeMode::Dark << QColor(0x21, 0x21, 0x21);
    }
    void pictureOfThePage()
    {
        QFETCH(tk::ThemeMode, mode);
        QFETCH(QColor, background);
        QVERIFY(openPage(QStringLiteral("en"), mode));
        app->settle();
        const auto boxOf = [&](const QWidget *w) { return QRect(w->mapTo(&app->window(), QPoint()), w->size()); };
        const QRect emailBox = boxOf(emailField()->parentWidget());
        const QRect reasonBox = boxOf(reasonField());
        const QRect commentBox = boxOf(commentField()->parentWidget());
        for (const QRect &box : {emailBox, reasonBox, commentBox}) {
            QCOMPARE(box.width(), 564);
            // In a window 1280 wide a 564-wide box spans 358 to 921, and QRect::center gives (358
            // + 921) / 2 = 639 by integer division.
            QCOMPARE(box.center().x(), 639);
        }
        // QRect::bottom is top + height - 1, hence the extra 1 when gaps are measured in pixels.
        QCOMPARE(reasonBox.top() - emailBox.bottom() - 1, 22);
        QCOMPARE(commentBox.top() - reasonBox.bottom() - 1, 22);
        QCOMPARE(boxOf(sendButton()).width(), 400);
        QWidget *notice = app->findText(
            AppLocalization::translate(ReportStaffScreen::kNoticeKey, QStringLiteral("en")) + QLatin1Char('\n')
            + AppLocalization::translate(ReportStaffScreen::kNoticeThanksKey, QStringLiteral("en")));
        QVERIFY(notice);
        // The left edge is the page inset 32 plus 200; the right edge is 1280 - 32 - 200 - 1 =
        // 1047 because of the same QRect convention.
        QCOMPARE(boxOf(notice).left(), 32 + 200);
        QCOMPARE(boxOf(notice).right(), 1280 - 32 - 200 - 1);
        QCOMPARE(emailBox.top() - boxOf(notice).bottom() - 1, 44);

        QImage picture = app->render();
        // Pixel (5, 5) is expected to show the plain page background of the chosen mode.
        QCOMPARE(picture.pixelColor(5, 5), background);
        // The ellipsis: three gold dots on the field's middle line, 16 in from its end.
        const int dotsY = reasonBox.center().y();
        bool gold = false;
        // Scans 21 pixels on the middle line, from 36 to 16 pixels left of the field's end,
        // stopping at the first pixel within 24 of gold.
        for (int x = reasonBox.right() - 16 - 20; x <= reasonBox.right() - 16 && !gold; ++x)
            gold = kittest::near(picture.pixelColor(x, dotsY), ColorConstant::goldQuorvin(), 24);
        QVERIFY(gold);
        // The disabled send button: gold at 80 % over the page.
        const QRectF face = sendButton()->faceRect().translated(boxOf(sendButton()).topLeft());
        QColor disabled = ColorConstant::goldQuorvin();
        disabled.setAlphaF(0.8f);
        // Read 12 pixels in from the face's left edge on its middle line; the expected colour is
        // gold at 0.8 alpha blended over the background, within a tolerance of 3.
        QVERIFY(kittest::near(picture.pixelColor(int(face.left()) + 12, int(face.center().y())),
                              kittest::over(disabled, background), 3));

        QVERIFY(openPicker());
        app->settle();
        QCOMPARE(picker()->size(), QSize(364, 570));
        // If the window is 720 high, a 570-high box spans 75 to 644 and (75 + 644) / 2 is 359.
        QCOMPARE(boxOf(picker()).center(), QPoint(639, 359));
        // Row 1 begins at 40, so row 0 has the dense height of 40.
        QCOMPARE(picker()->list()->visualItemRect(picker()->list()->item(1)).top(), 40);
        // The list starts 32 + 24 + 16 = 72 pixels below the top of the picker's box.
        QCOMPARE(boxOf(picker()->list()).top() - boxOf(picker()).top(), 32 + 24 + 16);
        picture = app->render();
        // The dialog's own background inside its rounded corners, the barrier outside.
        QCOMPARE(picture.pixelColor(boxOf(picker()).left() + 10, boxOf(picker()).top() + 200),
                 mode == tk::ThemeMode::Dark ? QColor(0x21, 0x21, 0x21) : QColor(Qt::white));
        // Left of the picker the barrier covers the page, so the pixel there must be darker than
        // the page background.
        QVERIFY(picture.pixelColor(boxOf(picker()).left() - 10, 360).value() < background.value());
    }
};

QTEST_MAIN(TestReportStaffScreen)
#include "tst_report_staff_screen.moc"
