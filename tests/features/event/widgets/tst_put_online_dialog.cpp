#include "app_harness.h"
#include "core/providers/theme/theme_provider.h"
#include "features/event/widgets/event_dialogs.h"
#include "utils/color_constant.h"
#include "widget/custom_button.h"
#include "widget/tap_icon.h"

#include <tk/shell/shell.h>

#include <QtTest>

Q_DECLARE_METATYPE(tk::ThemeMode)

namespace {

// The pixels of `picture` inside `widget`'s box that are of `colour` (antialiased edges too).
int pixelsOf(const QImage &picture, const QWidget *widget, const QColor &colour)
{
    const QRect box(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 60)
                ++count;
        }
    return count;
}

} // namespace

class TestPutOnlineDialog : public QObject {
    Q_OBJECT
private slots:
    // The put-online dialog's close control takes the icon colour of the theme mode, also of a mode
    // set while the dialog is open.
    void closeControlFollowsTheThemeMode()
    {
        harness::AppHarness app;
        QVERIFY2(app.startAt(QStringLiteral("/login_screen"), {.theme = tk::ThemeMode::Dark}),
                 qPrintable(app.failure()));
        PutOnlineEventDialog dialog;
        auto *close = dialog.findChild<TapIcon *>(QStringLiteral("closeControl"));
        QVERIFY(close);
        QCOMPARE(close->color(), ColorConstant::whiteA700());
        for (const auto &[mode, colour] : {std::pair{tk::ThemeMode::Light, ColorConstant::greyQuorvin()},
                                           std::pair{tk::ThemeMode::Dark, ColorConstant::whiteA700()}}) {
            app.container().read(themeModeProvider.notifier())->setState(mode);
            app.settle();
            QCOMPARE(close->color(), colour);
        }
    }

    // Each control shows the keyboard's focus, from the opening on: the start button, where the
    // keys are as the dialog opens, a white ring inside its face; the close control and the switch
    // (also gold when on) a gold ring. The mark goes with the focus.
    void eachControlShowsTheFocus_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("tabs"); // from the opening: close, switch, start
        QTest::addColumn<tk::ThemeMode>("theme");
        QTest::addColumn<QColor>("mark");
        const QColor white = Qt::white;
        const QColor gold = ColorConstant::goldQuorvin();
        QTest::newRow("start, light") << PutOnlineEventDialog::kStartKey << 0 << tk::ThemeMode::Light << white;
        QTest::newRow("start, dark") << PutOnlineEventDialog::kStartKey << 0 << tk::ThemeMode::Dark << white;
        QTest::newRow("close, light") << QStringLiteral("closeControl") << 1 << tk::ThemeMode::Light << gold;
        QTest::newRow("switch, light") << PutOnlineEventDialog::kSwitchKey << 2 << tk::ThemeMode::Light << gold;
        QTest::newRow("switch, dark") << PutOnlineEventDialog::kSwitchKey << 2 << tk::ThemeMode::Dark << gold;
    }
    void eachControlShowsTheFocus()
    {
        QFETCH(QString, control);
        QFETCH(int, tabs);
        QFETCH(tk::ThemeMode, theme);
        QFETCH(QColor, mark);
        harness::AppHarness app;
        QVERIFY2(app.startAt(QStringLiteral("/login_screen"), {.theme = theme}), qPrintable(app.failure()));
        auto answer = EventDialogs::putOnlineEventDialog(app.shell()->currentWidget());
        app.settle();
        auto *dialog = app.find<PutOnlineEventDialog>(QStringLiteral("putOnlineEventDialog"));
        QVERIFY(dialog);
        auto *start = app.find<CustomButton>(PutOnlineEventDialog::kStartKey);
        QCOMPARE(QApplication::focusWidget(), start);
        for (int i = 0; i < tabs; ++i)
            app.press(Qt::Key_Tab);
        auto *focused = qobject_cast<tk::Pressable *>(app.find(control));
        QVERIFY(focused);
        QCOMPARE(QApplication::focusWidget(), focused);
        QVERIFY(focused->hasKeyboardFocus());
        const int withFocus = pixelsOf(app.render(), focused, mark);

        app.press(Qt::Key_Tab);
        QVERIFY(!focused->hasFocus());
        const int without = pixelsOf(app.render(), focused, mark);
        QVERIFY2(withFocus - without >= 40, qPrintable(QStringLiteral("%1 against %2").arg(withFocus).arg(without)));

        // A click on the switch toggles it and keeps the keys in the dialog: Enter then starts.
        app.click(dialog->absentSwitch());
        QVERIFY(!dialog->absent());
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        app.press(Qt::Key_Return);
        QCOMPARE(QCoro::waitFor(std::move(answer)), std::optional<bool>(false));
    }
};

QTEST_MAIN(TestPutOnlineDialog)
#include "tst_put_online_dialog.moc"
