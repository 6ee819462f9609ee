#include "kit_shell.h"

#include "core/widgets/custom_snackbar.h"
#include "core/widgets/modal_standard.h"
#include "widget/custom_text.h"

#include <QCoro/QCoroTask>
#include <QtTest>

class TestMessages : public QObject {
    Q_OBJECT

    std::unique_ptr<kittest::ClockedShell> env;

    CustomText *dialogPart(const char *name) const
    {
        QWidget *content = env->shell->currentWidget();
        return content ? content->findChild<CustomText *>(QLatin1String(name)) : nullptr;
    }

private slots:
    void init() { env = std::make_unique<kittest::ClockedShell>(); }
    void cleanup() { env.reset(); }

    void messagesQueueForThreeSecondsEach()
    {
        CustomSnackBar::showError(env->shell.get(), QStringLiteral("first"));
        CustomSnackBar::showError(env->shell.get(), QStringLiteral("second"));
        QWidget *frame = env->shell->messages().currentFrame();
        QVERIFY(frame);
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
        CustomSnackBar::showSuccess(env->shell.get(), QString());
        QVERIFY(env->shell->messages().current());
        QVERIFY(!env->shell->messages().current()->findChild<CustomText *>());
    }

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
    void dialogAnswers()
    {
        QFETCH(QString, press);
        QFETCH(std::optional<bool>, answer);
        auto task = ModalStandard().modalSuspendUsers(env->shell.get());
        QVERIFY(dialogPart("confirm"));
        QCOMPARE(dialogPart("confirm")->text(), QStringLiteral("Suspended"));
        QCOMPARE(dialogPart("cancel")->text(), QStringLiteral("Cancel"));
        if (press.isEmpty()) {
            QTest::mouseClick(env->shell->childAt(3, 3), Qt::LeftButton, {}, QPoint(1, 1));
        } else {
            CustomText *button = dialogPart(qPrintable(press));
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        }
        QCOMPARE(QCoro::waitFor(std::move(task)), answer);
        QCOMPARE(env->shell->routeCount(), 1);
    }

    void logoutKeepsItsConfirmLabel()
    {
        auto task = ModalStandard().modalConfirmLogout(env->shell.get());
        QCOMPARE(dialogPart("confirm")->text(), QStringLiteral("Logout"));
        QCOMPARE(dialogPart("confirm")->effectiveStyle().color, QColor(0xff, 0x78, 0x78));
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
        const QString dir = kittest::outputDir(QStringLiteral("messages"));
        const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        CustomSnackBar::showError(env->shell.get(), QStringLiteral("The code is not valid. Try again with a new code from the app."));
        QVERIFY(env->shell->grab().save(dir + "/error" + suffix));
        env->clock.advance(tk::milliseconds(3000));
        CustomSnackBar::showSuccess(env->shell.get(), QStringLiteral("Report sent"));
        QVERIFY(env->shell->grab().save(dir + "/success" + suffix));
        env->clock.advance(tk::milliseconds(3000));
        CustomSnackBar::showPremium(env->shell.get(), QStringLiteral("Upgrade to Business\nto put more events online"));
        QVERIFY(env->shell->grab().save(dir + "/premium" + suffix));
        env->clock.advance(tk::milliseconds(3000));
        auto task = ModalStandard().modalRevokeBanUsers(env->shell.get());
        env->clock.advance(tk::milliseconds(500));
        QVERIFY(env->shell->grab().save(dir + "/dialog-readmit" + suffix));
        env->shell->pop(QVariant(false));
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<bool>(false));
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
