#include "app_harness.h"
#include "core/providers/theme/theme_provider.h"
#include "features/event/widgets/event_dialogs.h"
#include "utils/color_constant.h"
#include "widget/tap_icon.h"

#include <QtTest>

// The put-online dialog's close control takes the icon colour of the theme mode, also of a mode
// set while the dialog is open.
class TestPutOnlineDialog : public QObject {
    Q_OBJECT
private slots:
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
};

QTEST_MAIN(TestPutOnlineDialog)
#include "tst_put_online_dialog.moc"
