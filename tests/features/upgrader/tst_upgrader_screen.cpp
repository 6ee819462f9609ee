// The forced-update screen in the whole console (tools/app_harness).

#include "app_harness.h"

#include "core/providers/theme/theme_provider.h"
#include "features/upgrader/upgrader_screen.h"
#include "localization/app_localization.h"
#include "main_window.h"
#include "utils/color_constant.h"
#include "widget/custom_button.h"

#include <build_settings.h>

#include <tk/shell/shell.h>
#include <tk/state.h>

#include <QtTest>

using harness::AppHarness;

Q_DECLARE_METATYPE(tk::ThemeMode)

class TestUpgraderScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> app;

    // Starts the console in `language` and `mode` and opens the screen over the login screen.
    bool openScreen(const QString &language, tk::ThemeMode mode)
    {
        return app->startAt(QStringLiteral("/login_screen"), {.language = language, .theme = mode})
            && app->open(QStringLiteral("/upgrader_screen"));
    }

private slots:
    void init() { app = std::make_unique<AppHarness>(); }
    void cleanup() { app.reset(); }

    // The same download page in every language, by click and by Enter; the screen stays.
    void buttonOpensTheDownloadPage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::addColumn<QString>("logo");
        QTest::newRow("English, light") << QStringLiteral("en") << tk::ThemeMode::Light << UpgraderScreen::kLogo;
        QTest::newRow("German, dark") << QStringLiteral("de") << tk::ThemeMode::Dark << UpgraderScreen::kLogoDark;
    }
    void buttonOpensTheDownloadPage()
    {
        QFETCH(QString, language);
        QFETCH(tk::ThemeMode, mode);
        QFETCH(QString, logo);
        QVERIFY2(openScreen(language, mode), qPrintable(app->failure()));
        QVERIFY(app->find(logo));
        QVERIFY(app->findText(AppLocalization::translate(UpgraderScreen::kTextKey, language)));
        auto *button = app->find<CustomButton>(UpgraderScreen::kButtonKey);
        QVERIFY(button);
        QCOMPARE(button->text(), AppLocalization::translate(UpgraderScreen::kButtonKey, language).toUpper());
        QVERIFY(!button->isDisabled());

        const QUrl page(QString::fromLatin1(build_settings::kWebHost) + QStringLiteral("/it/download"));
        app->click(button);
        QCOMPARE(app->openedUrls(), QList<QUrl>{page});
        app->press(Qt::Key_Return);
        QCOMPARE(app->openedUrls(), (QList<QUrl>{page, page}));
        QCOMPARE(app->currentRoute(), QStringLiteral("/upgrader_screen"));
        QCOMPARE(app->shell()->routeCount(), 3);
    }

    // The screen follows the theme mode while it is open.
    void logoFollowsTheThemeMode()
    {
        QVERIFY(openScreen(QStringLiteral("en"), tk::ThemeMode::Light));
        app->container().read(themeModeProvider.notifier())->setState(tk::ThemeMode::Dark);
        QVERIFY(app->waitUntil([&] { return app->find(UpgraderScreen::kLogoDark) != nullptr; }));
        QVERIFY(!app->find(UpgraderScreen::kLogo));
    }

    // The picture: a 160 × 160 logo, 50 above the notice, the gold button, centred on the page.
    void pictureOfTheScreen_data()
    {
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::addColumn<QColor>("page");
        QTest::addColumn<QColor>("ring");
        QTest::newRow("light") << tk::ThemeMode::Light << QColor(ColorConstant::whiteA700())
                               << QColor(ColorConstant::greenQuorvin());
        QTest::newRow("dark") << tk::ThemeMode::Dark << QColor(0x21, 0x21, 0x21) << QColor(Qt::white);
    }
    void pictureOfTheScreen()
    {
        QFETCH(tk::ThemeMode, mode);
        QFETCH(QColor, page);
        QFETCH(QColor, ring);
        QVERIFY(openScreen(QStringLiteral("en"), mode));
        app->settle();
        QWidget *logo = app->find(mode == tk::ThemeMode::Dark ? UpgraderScreen::kLogoDark : UpgraderScreen::kLogo);
        auto *button = app->find<CustomButton>(UpgraderScreen::kButtonKey);
        QWidget *text = app->findText(AppLocalization::translate(UpgraderScreen::kTextKey, QStringLiteral("en")));
        QVERIFY(logo && button && text);
        QCOMPARE(logo->size(), QSize(160, 160));
        const QRect logoBox(logo->mapTo(&app->window(), QPoint(0, 0)), logo->size());
        const QRect textBox(text->mapTo(&app->window(), QPoint(0, 0)), text->size());
        QCOMPARE(logoBox.center().x(), 639);
        QCOMPARE(textBox.top() - logoBox.bottom() - 1, 50);
        // The button's box is 380 wide and centred; its face lies inside the box's outer margin.
        const QPoint buttonAt = button->mapTo(&app->window(), QPoint(0, 0));
        QCOMPARE(button->width(), 380);
        QCOMPARE(buttonAt.x(), (1280 - 380) / 2);
        const QRectF face = button->faceRect().translated(buttonAt);
        QCOMPARE(face.height(), 55.0);
        // Centred vertically: as much room above the logo as below the button's margin.
        const int below = 720 - (buttonAt.y() + button->height());
        QVERIFY(qAbs(logoBox.top() - below) <= 1);

        const QImage picture = app->render();
        QCOMPARE(picture.pixelColor(5, 5), page);
        QCOMPARE(picture.pixelColor(face.toRect().left() + 12, int(face.center().y())), ColorConstant::goldQuorvin());
        // The top of the Q's ring (the mark's 100 × 100 drawing: ring of radius 30 round its centre).
        QCOMPARE(picture.pixelColor(logoBox.left() + 80, logoBox.top() + 32), ring);
    }
};

QTEST_MAIN(TestUpgraderScreen)
#include "tst_upgrader_screen.moc"
