// The report page, as the home shell shows it, and the readmission screen.

#include "scene.h"

#include "features/report/views/report_staff_screen.h"
#include "features/report/widgets/reason_picker.h"

#include <tk/shell/shell.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// The route every report scene except the readmission ones starts from.
const QString kHomeRoute = QStringLiteral("/home_screen");

// The report page through the side bar's menu.
bool openReportPage(harness::AppHarness &app)
{
    // The page counts as shown once its reason field exists.
    app.click(app.find(QStringLiteral("menu-bars.report")));
    return app.waitUntil([&] { return app.find(ReportStaffScreen::kReasonKey) != nullptr; });
}

// Reads the current widget again after the wait, so this returns null if the picker never became
// current.
ReasonPicker *openPicker(harness::AppHarness &app)
{
    app.click(app.find(ReportStaffScreen::kReasonKey));
    app.waitUntil([&] { return qobject_cast<ReasonPicker *>(app.shell()->currentWidget()) != nullptr; });
    return qobject_cast<ReasonPicker *>(app.shell()->currentWidget());
}

// An e-mail, the second reason and a comment of two lines.
bool fillIn(harness::AppHarness &app)
{
    // The e-mail is typed before the picker opens, so it is on the page when the picker returns.
    app.type(app.find(ReportStaffScreen::kEmailKey), QStringLiteral("giulia.r@quorvin.example"));
    ReasonPicker *picker = openPicker(app);
    if (!picker)
        return false;
    QListWidget *list = picker->list();
    // A real mouse click at the centre of the row at index 1. Picking it closes the picker and
    // returns to the home route, which the next step waits for.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    if (!app.waitUntil([&] { return app.shell()->currentRouteName() == kHomeRoute; }))
        return false;
    auto *comment = app.find<QPlainTextEdit>(ReportStaffScreen::kCommentKey);
    app.type(comment, QStringLiteral("The confirmation text never reaches my phone."));
    // Return is sent to the comment field itself, putting the two sentences on separate lines.
    app.press(Qt::Key_Return, Qt::NoModifier, comment);
    app.type(comment, QStringLiteral("I tried three times today."));
    return true;
}

} // namespace

// The page as the menu opens it, with nothing filled in.
QRV_SCENE(report_empty, {
    .name = "report-empty",
    .staff = harness::Staff::complete,
    .route = kHomeRoute,
    .show = openReportPage,
})

QRV_SCENE(report_filled, {
    .name = "report-filled",
    .staff = harness::Staff::complete,
    .route = kHomeRoute,
    .show = [](harness::AppHarness &app) { return openReportPage(app) && fillIn(app); },
})

QRV_SCENE(report_picker, {
    .name = "report-picker",
    .staff = harness::Staff::complete,
    .route = kHomeRoute,
    .show = [](harness::AppHarness &app) {
        // A null picker after a timeout fails the scene through the negation.
        if (!openReportPage(app) || !openPicker(app))
            return false;
        app.press(Qt::Key_Down); // the second row is the current one
        return true;
    },
})

QRV_SCENE(report_sending, {
    .name = "report-sending",
    .staff = harness::Staff::complete,
    .route = kHomeRoute,
    .prepare =
        [](harness::AppHarness &app) { app.server().noAnswer("POST", QStringLiteral("/v1/supportRequests/create")); },
    .show =
        [](harness::AppHarness &app) {
            if (!openReportPage(app) || !fillIn(app))
                return false;
            // The send request gets no answer, so the page stays in its sending state for the
            // shot.
            app.click(app.find(QStringLiteral("report-staff.button-send")));
            // Looks at the request log at once and waits only if the request has not arrived yet.
            return !app.server().requestsTo(QStringLiteral("/v1/supportRequests/create")).empty()
                || app.waitUntil([&] {
                       return !app.server().requestsTo(QStringLiteral("/v1/supportRequests/create")).empty();
                   });
        },
})

QRV_SCENE(readmission, {
    .name = "readmission",
    .staff = harness::Staff::suspended,
    .route = "/readmission_user_screen",
})

QRV_SCENE(readmission_filled, {
    .name = "readmission-filled",
    .staff = harness::Staff::suspended,
    .route = "/readmission_user_screen",
    .show =
        [](harness::AppHarness &app) {
            // The comment of a suspended staff member, typed straight into the area on the
            // readmission route.
            app.type(app.find(QStringLiteral("report-staff.area-comment")),
                     QStringLiteral("I was suspended by mistake after the last event."));
            return true;
        },
})
