/*
 * Drives the snack-bar messages and the standard modal dialogs inside a kittest::ClockedShell,
 * whose clock is advanced by hand so message timings are exact. init builds a fresh shell for
 * every test and cleanup drops it. Messages are checked for queueing, placement, content and
 * colours. Dialogs are opened as tasks and answered by mouse, keyboard or by popping the route;
 * the task's optional<bool> holds true for confirm, false for cancel, and nothing when closed
 * without an answer. The render test also saves its screenshots to the kittest output directory.
 */
#include "kit_shell.h"

#include "core/widgets/custom_snackbar.h"
#include "core/widgets/modal_standard.h"
#include "utils/color_constant.h"
#include "widget/custom_text.h"
#include "widget/icon_glyph.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLayout>
#include <QtTest>

class TestMessages : public QObject {
    Q_OBJECT

    std::unique_ptr<kittest::ClockedShell> env;

    // A button of the dialog on top, and the text it shows.
    QWidget *dialogButton(const char *name) const
    {
        // While a dialog is open it is the shell's current widget; buttons are found by object
        // name, and null comes back when no route is shown or no child has that name.
        QWidget *content = env->shell->currentWidget();
        return content ? content->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    }
    CustomText *dialogPart(const char *name) const
    {
        // The label is the first CustomText under the button, so a button without one gives null.
        QWidget *button = dialogButton(name);
        return button ? button->findChild<CustomText *>() : nullptr;
    }

private slots:
    void init() { env = std::make_unique<kittest::ClockedShell>(); }
    void cleanup() { env.reset(); }

    // One message is shown at a time. The second waits in the queue until the first's 3000 ms are
    // up, at exactly 3000 and not 2999, and nothing is shown 3000 ms after the second appears.
    void messagesQueueForThreeSecondsEach()
    {
        CustomSnackBar::showError(env->shell.get(), QStringLiteral("first"));
        CustomSnackBar::showError(env->shell.get(), QStringLiteral("second"));
        QWidget *frame = env->shell->messages().currentFrame();
        QVERIFY(frame);
        // A 512-wide frame starting at 384 is centred in a 1280-wide shell: (1280 − 512) / 2 =
        // 384.
        QCOMPARE(frame->width(), 512);
        QCOMPARE(frame->geometry().left(), 384); // bottom centre
        QCOMPARE(env->shell->messages().current()->findChild<CustomText *>()->text(), QStringLiteral("first"));
        QCOMPARE(env->shell->messages().pendingCount(), 1);
        env->clock.advance(tk::milliseconds(2999));
        QCOMPARE(env->shell->messages().current()->findChild<CustomText *>()->text(), QStringLiteral("first"));
        env->clock.advance(tk::milliseconds(1));
        QCOMPARE(env->shell->messages().current()->findChild<CustomText *>()->text(), QStringLiteral("second"));
        env->clock.advance(tk::milliseconds(3000));
        QVERIFY(!env->shell->messages().current());
    }

    void emptyMessageShowsOnlyItsIcon()
    {
        // An empty text still produces a message, but one with no CustomText child at all.
        CustomSnackBar::showSuccess(env->shell.get(), QString());
        QVERIFY(env->shell->messages().current());
        QVERIFY(!env->shell->messages().current()->findChild<CustomText *>());
    }

    // The first character is kept as it is and the rest is lowered, so "cANCEL" becomes "cancel".
    // A surrogate pair counts as one first character, so both of its halves stay untouched.
    void capitalised_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("capitals") << "SUSPENDED" << "Suspended";
        QTest::newRow("two words") << "READMIT MEMBER" << "Readmit member";
        QTest::newRow("lower first") << "cANCEL" << "cancel";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("surrogate first") << QString::fromUtf8("\xF0\x9F\x98\x80" "AB") << QString::fromUtf8("\xF0\x9F\x98\x80" "ab");
    }
    void capitalised()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ModalStandard::capitalized(text), shown);
    }

    void dialogAnswers_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::newRow("confirm") << "confirm" << std::optional<bool>(true);
        QTest::newRow("cancel") << "cancel" << std::optional<bool>(false);
        QTest::newRow("outside") << "" << std::optional<bool>();
    }
    // Whichever way the dialog is answered, its route is popped, leaving the shell with a single
    // route.
    void dialogAnswers()
    {
        QFETCH(QString, press);
        QFETCH(std::optional<bool>, answer);
        auto task = ModalStandard().modalSuspendUsers(env->shell.get());
        QVERIFY(dialogPart("confirm"));
        QCOMPARE(dialogPart("confirm")->text(), QStringLiteral("Suspended"));
        QCOMPARE(dialogPart("cancel")->text(), QStringLiteral("Cancel"));
        if (press.isEmpty()) {
            // The point (3, 3) lies outside the dialog, so the click dismisses it with no answer.
            QTest::mouseClick(env->shell->childAt(3, 3), Qt::LeftButton, {}, QPoint(1, 1));
        } else {
            QWidget *button = dialogButton(qPrintable(press));
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        }
        // waitFor runs the event loop until the dialog's task finishes and returns its answer.
        QCOMPARE(QCoro::waitFor(std::move(task)), answer);
        QCOMPARE(env->shell->routeCount(), 1);
    }

    // From the keyboard: the cancel button has the focus as the dialog opens, so a stray Enter
    // cancels; Tab moves to confirm (and on round to cancel), Enter or Space presses the button
    // with the focus; Escape closes with no answer.
    void dialogKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::newRow("Enter") << QList<int>{Qt::Key_Return} << std::optional<bool>(false);
        QTest::newRow("Tab, Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << std::optional<bool>(true);
        QTest::newRow("Tab, Space") << QList<int>{Qt::Key_Tab, Qt::Key_Space} << std::optional<bool>(true);
        QTest::newRow("Tab, Tab, Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << std::optional<bool>(false);
        QTest::newRow("Backtab, Enter") << QList<int>{Qt::Key_Backtab, Qt::Key_Return} << std::optional<bool>(true);
        QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << std::optional<bool>();
    }
    void dialogKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(std::optional<bool>, answer);
        // Without an active window, focusWidget would not report the cancel button.
        QApplication::setActiveWindow(env->shell.get());
        auto task = ModalStandard().modalConfirmLogout(env->shell.get());
        QCOMPARE(QApplication::focusWidget(), dialogButton("cancel"));
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(QCoro::waitFor(std::move(task)), answer);
        QCOMPARE(env->shell->routeCount(), 1);
    }

    void logoutKeepsItsConfirmLabel()
    {
        auto task = ModalStandard().modalConfirmLogout(env->shell.get());
        QCOMPARE(dialogPart("confirm")->text(), QStringLiteral("Logout"));
        // The logout confirm is labelled "Logout" and drawn in ff7878.
        QCOMPARE(dialogPart("confirm")->effectiveStyle().color, QColor(0xff, 0x78, 0x78));
        // Popping the route from outside the dialog ends the task with an empty answer.
        env->shell->pop();
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<bool>());
    }

    void render_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void render()
    {
        QFETCH(bool, dark);
        env->shell->setThemeMode(dark ? tk::ThemeMode::Dark : tk::ThemeMode::Light);
        const tk::ThemeData &theme = env->shell->theme();
        const QColor page = theme.scaffoldBackgroundColor;
        // One screenshot per message and one for the dialog are saved here, each with a -light or
        // -dark suffix.
        const QString dir = kittest::outputDir(QStringLiteral("messages"));
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        const auto failure = [](const char *what, const QColor &pixel, const QColor &expected) {
            return qPrintable(QStringLiteral("%1: %2 instead of %3").arg(QLatin1String(what), pixel.name(), expected.name()));
        };
        // How many pixels of `widget` (a part of the window) have about `color`.
        const auto countIn = [this](const QImage &image, const QWidget *widget, const QColor &color) {
            // The widget's rectangle is mapped into shell coordinates because the image is a grab
            // of the whole shell; a pixel counts when near() accepts it with tolerance 12.
            const QRect area(widget->mapTo(env->shell.get(), QPoint()), widget->size());
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    count += kittest::near(image.pixelColor(x, y), color, 12);
            return count;
        };

        // Each message: the theme's floating-message colour, corners rounded onto the page, its icon's colour.
        const struct {
            const char *name;
            void (*show)(QWidget *, const QString &);
            QString text;
            QColor icon;
        } messages[] = {
            {"error", &CustomSnackBar::showError, QStringLiteral("The code is not valid. Try again with a new code from the app."),
             IconGlyph::errorRed()},
            {"success", &CustomSnackBar::showSuccess, QStringLiteral("Report sent"), ColorConstant::greenQuorvin()},
            {"premium", &CustomSnackBar::showPremium, QStringLiteral("Upgrade to Business\nto put more events online"),
             ColorConstant::greenQuorvin()},
        };
        // Each message is shown and then grabbed after events are processed. The clock then moves
        // 3000 ms, so the next message starts with nothing on screen.
        for (const auto &message : messages) {
            message.show(env->shell.get(), message.text);
            QCoreApplication::processEvents();
            const QImage image = env->shell->grab().toImage();
            QVERIFY(image.save(dir + QLatin1Char('/') + QLatin1String(message.name) + suffix));
            const QRect frame = env->shell->messages().currentFrame()->geometry();
            // Three pixels in from the left at mid height lies inside the frame, while (1, 1) from
            // the top-left lies outside its rounded corner and must show the page.
            const QColor inside = image.pixelColor(frame.left() + 3, frame.center().y());
            QVERIFY2(kittest::near(inside, theme.snackBarBackgroundColor), failure(message.name, inside, theme.snackBarBackgroundColor));
            const QColor corner = image.pixelColor(frame.topLeft() + QPoint(1, 1));
            QVERIFY2(kittest::near(corner, page), failure(message.name, corner, page));
            // The icon is the layout's second item; more than 20 pixels near the expected colour
            // show that it is drawn in that colour.
            const QWidget *icon = env->shell->messages().current()->layout()->itemAt(1)->widget();
            QVERIFY2(countIn(image, icon, message.icon) > 20, message.name);
            env->clock.advance(tk::milliseconds(3000));
        }

        // The dialog: the page dimmed by the barrier, the dialog's own colour with rounded corners,
        // the confirm label in red.
        auto task = ModalStandard().modalRevokeBanUsers(env->shell.get());
        env->clock.advance(tk::milliseconds(500));
        QCoreApplication::processEvents();
        const QImage image = env->shell->grab().toImage();
        QVERIFY(image.save(dir + "/dialog-readmit" + suffix));
        // The barrier is black at alpha 138 laid over the page, so the expected colour at (5, 5)
        // is that blend, within 3.
        const QColor dimmed = kittest::over(QColor(0, 0, 0, 138), page);
        QVERIFY2(kittest::near(image.pixelColor(5, 5), dimmed, 3), failure("barrier", image.pixelColor(5, 5), dimmed));
        // The current widget is the dialog's content; its parent is the frame whose colour and
        // corners are checked.
        const QWidget *dialog = env->shell->currentWidget()->parentWidget();
        const QRect frame(dialog->mapTo(env->shell.get(), QPoint()), dialog->size());
        const QColor inside = image.pixelColor(frame.left() + 2, frame.center().y());
        QVERIFY2(kittest::near(inside, theme.dialogBackgroundColor), failure("dialog", inside, theme.dialogBackgroundColor));
        const QColor corner = image.pixelColor(frame.topLeft() + QPoint(1, 1));
        QVERIFY2(kittest::near(corner, dimmed, 3), failure("dialog corner", corner, dimmed));
        // Only the confirm label is red: the cancel label has not one pixel near that colour.
        QVERIFY(countIn(image, dialogPart("confirm"), ColorConstant::redQuorvin()) > 20);
        QCOMPARE(countIn(image, dialogPart("cancel"), ColorConstant::redQuorvin()), 0);
        // Popping with false ends the task with false, just as the cancel button would.
        env->shell->pop(QVariant(false));
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<bool>(false));
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
