// The settings page and the language picker in the whole console (tools/app_harness), shown
// through a route of the test's own.

#include "app_harness.h"

#include "await_task.h"
#include "core/providers/theme/theme_provider.h"
#include "core/services/storage/key_value_storage_service.h"
#include "core/services/storage/storage_service.h"
#include "features/settings/views/settings_screen.h"
#include "features/settings/widgets/language_picker_dialog.h"
#include "features/settings/widgets/select_language.h"
#include "localization/app_localization.h"
#include "main_window.h"
#include "theme/app_theme.h"
#include "utils/color_constant.h"
#include "widget/custom_checkbox.h"
#include "widget/custom_text.h"

#include <build_settings.h>

#include <tk/shell/shell.h>
#include <tk/state.h>

#include <QDir>
#include <QtTest>

using harness::AppHarness;
using std::chrono::milliseconds;

Q_DECLARE_METATYPE(tk::ThemeMode)

namespace {

const QString kRoute = QStringLiteral("/test/settings_screen");
const QString kLanguageKey = QStringLiteral("languageSelectionKey");
const QString kThemeKey = QStringLiteral("themeSelectionKey");

QString labelOf(int item, const QString &language, const QString &country = {})
{
    return AppLocalization::translate(LanguageOption::labelKeyOf(item), language, country);
}

QRect boxOf(const QWidget *widget, const QWidget *window)
{
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

} // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> app;

    // Starts the console as `start` says (over the login screen), switches to `locale` when one is
    // given, and shows the settings page.
    bool openPage(const harness::Start &start = {}, const QString &locale = {})
    {
        if (!app->startAt(QStringLiteral("/login_screen"), start))
            return false;
        if (!locale.isEmpty())
            app->shell()->setLocale(tk::Locale::fromString(locale));
        app->shell()->addRoute({kRoute, [] { return new SettingsScreen; }});
        return app->open(kRoute);
    }
    SettingsScreen *page() const { return app->find<SettingsScreen>(SettingsScreen::kName); }
    SelectLanguage *field() const { return app->find<SelectLanguage>(SelectLanguage::kName); }
    LanguagePickerDialog *picker() const { return app->find<LanguagePickerDialog>(QStringLiteral("languagePicker")); }
    std::optional<QString> stored(const QString &key) const { return app->storage()->getText(key); }

    bool openPicker()
    {
        app->click(field());
        return app->waitUntil([&] { return picker() && app->shell()->currentWidget() == picker(); });
    }

    // What the box's file holds for `key` now, read by a store of its own.
    std::optional<QString> onDisk(const QString &key) const
    {
        KeyValueStorageService box(QDir(app->homePath()).filePath(QStringLiteral("Documents")));
        try {
            awaitTask(box.init());
        } catch (...) {
            return std::nullopt;
        }
        return box.getText(key);
    }

    // Writes `value` straight into the box and waits until it is there.
    bool overwrite(const QString &key, const QString &value)
    {
        app->storage()->set(key, value.toStdString());
        return app->waitUntil([&] { return stored(key) == value; });
    }

private slots:
    void init() { app = std::make_unique<AppHarness>(); }
    void cleanup() { app.reset(); }

    // The field shows the language of the current locale, with a country or restored alone, and
    // English for a language outside the ten.
    void fieldShowsTheCurrentLanguage_data()
    {
        QTest::addColumn<QString>("storedLanguage");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("label");
        QTest::newRow("pt_PT") << QString() << QStringLiteral("pt_PT") << QStringLiteral("pt") << 7
                               << labelOf(7, QStringLiteral("pt"), QStringLiteral("PT"));
        QTest::newRow("pt restored at start") << QStringLiteral("pt") << QString() << QStringLiteral("pt") << 7
                                              << labelOf(7, QStringLiteral("pt"));
        QTest::newRow("en_US") << QString() << QStringLiteral("en_US") << QStringLiteral("en") << 1
                               << QStringLiteral("English");
        QTest::newRow("Dutch") << QString() << QStringLiteral("nl_NL") << QStringLiteral("en") << 1
                               << QStringLiteral("English");
        QTest::newRow("ja_ja") << QString() << QStringLiteral("ja_ja") << QStringLiteral("ja") << 9
                               << labelOf(9, QStringLiteral("ja"));
    }
    void fieldShowsTheCurrentLanguage()
    {
        QFETCH(QString, storedLanguage);
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QFETCH(int, item);
        QFETCH(QString, label);
        QVERIFY2(openPage({.language = storedLanguage}, locale), qPrintable(app->failure()));
        QVERIFY(field());
        QCOMPARE(field()->pair(), (SelectLanguage::Pair{code, item}));
        QCOMPARE(field()->hintText(), label);
        QVERIFY(app->find(QStringLiteral("assets/svg/idiomi/%1.svg").arg(code)));
        QVERIFY(app->findText(label));
    }

    // Picking Japanese sets ja with the country ja, stores "ja" and shows Japanese at once; the
    // next start, with what this one stored, stays Japanese.
    void pickingJapaneseSwitchesAndIsKept()
    {
        QVERIFY(openPage({.language = QStringLiteral("en")}));
        QVERIFY(openPicker());
        app->click(app->find(LanguageOption::labelKeyOf(9)));

        QVERIFY(!picker());
        QCOMPARE(app->shell()->currentWidget(), page());
        QCOMPARE(app->shell()->locale(), tk::Locale(QStringLiteral("ja"), QStringLiteral("ja")));
        const QString japaneseTitle = AppLocalization::translate(SettingsScreen::kTitleKey, QStringLiteral("ja"));
        QVERIFY(app->findText(japaneseTitle));
        QVERIFY(app->findText(AppLocalization::translate(SettingsScreen::kBannerTextKey, QStringLiteral("ja"))));
        QCOMPARE(field()->pair(), (SelectLanguage::Pair{QStringLiteral("ja"), 9}));
        QCOMPARE(field()->hintText(), labelOf(9, QStringLiteral("ja")));
        QVERIFY(app->find(QStringLiteral("assets/svg/idiomi/ja.svg")));
        QVERIFY(app->waitUntil([&] { return stored(kLanguageKey) == QLatin1String("ja"); }));

        // The next run gets the box's value as this run left it.
        const nlohmann::json kept = app->storage()->get(kLanguageKey);
        app.reset();
        app = std::make_unique<AppHarness>();
        app->storeValue(kLanguageKey, kept);
        QVERIFY(openPage());
        QCOMPARE(app->shell()->locale(), tk::Locale(QStringLiteral("ja")));
        QCOMPARE(page()->languageCode(), QStringLiteral("ja"));
        QVERIFY(app->findText(japaneseTitle));
        QCOMPARE(field()->hintText(), labelOf(9, QStringLiteral("ja")));
        QVERIFY(app->find(QStringLiteral("assets/svg/idiomi/ja.svg")));
    }

    // The keyboard: Enter on the field opens the picker, the arrows move, Enter picks.
    void keyboardPicksALanguage()
    {
        QVERIFY(openPage({.language = QStringLiteral("it")}));
        field()->setFocus(Qt::TabFocusReason);
        app->press(Qt::Key_Return);
        QVERIFY(picker());
        app->press(Qt::Key_Down);
        QCOMPARE(picker()->currentRow(), 0);
        app->press(Qt::Key_End);
        app->press(Qt::Key_Up);
        app->press(Qt::Key_Up);
        app->press(Qt::Key_Down);
        QCOMPARE(picker()->currentRow(), 8);
        QVERIFY(picker()->rows().at(8)->isCurrent());
        app->press(Qt::Key_Return);
        QVERIFY(!picker());
        QCOMPARE(app->shell()->locale(), tk::Locale(QStringLiteral("ja"), QStringLiteral("ja")));
        QVERIFY(app->waitUntil([&] { return stored(kLanguageKey) == QLatin1String("ja"); }));
    }

    // Two picks in quick succession, a third of a second apart (the picker opened again in
    // between): the second wins on the screen and in the box, also for the next start; with the
    // mouse through the window and with the keys, on the manual clock and with real timers (the
    // box's writes finish on its writer thread while the second pick is made).
    void twoQuickPicksEndWithTheSecond_data()
    {
        QTest::addColumn<bool>("manualClock");
        QTest::addColumn<bool>("keys");
        QTest::addColumn<int>("step"); // ms between the two inputs of a pick, and between the picks
        QTest::newRow("mouse, manual clock") << true << false << 175;
        QTest::newRow("mouse, real timers") << false << false << 175;
        QTest::newRow("keys, manual clock") << true << true << 175;
        QTest::newRow("keys, real timers") << false << true << 175;
        QTest::newRow("keys at once, the first write under way") << false << true << 0;
    }
    void twoQuickPicksEndWithTheSecond()
    {
        QFETCH(bool, manualClock);
        QFETCH(bool, keys);
        QFETCH(int, step);
        app.reset();
        app = std::make_unique<AppHarness>(AppHarness::Options{.manualClock = manualClock});
        QVERIFY(openPage({.language = QStringLiteral("it")}));
        app->settle(); // the page has slid in
        QWindow *window = app->window().windowHandle();
        const auto click = [&](QWidget *widget) {
            const QPoint at = widget->mapTo(&app->window(), widget->rect().center());
            QTest::mouseMove(window, at);
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        };
        const auto pick = [&](int row) {
            if (keys) {
                app->press(Qt::Key_Return, Qt::NoModifier, field());
                if (!picker())
                    return false;
                for (int i = 0; i <= row; ++i)
                    app->press(Qt::Key_Down);
                app->advance(milliseconds(step));
                app->press(Qt::Key_Return);
            } else {
                click(field());
                if (!app->waitUntil([&] { return picker() && app->shell()->currentWidget() == picker(); }))
                    return false;
                app->advance(milliseconds(step));
                click(picker()->rows().at(row));
            }
            return app->waitUntil([&] { return app->shell()->currentWidget() == page(); });
        };
        field()->setFocus(Qt::TabFocusReason);
        QVERIFY(pick(7)); // Deutsch
        QCOMPARE(app->shell()->locale(), tk::Locale(QStringLiteral("de"), QStringLiteral("DE")));
        app->advance(milliseconds(step));
        QVERIFY(pick(1)); // Español
        const QString spanishTitle = AppLocalization::translate(SettingsScreen::kTitleKey, QStringLiteral("es"));
        const auto showsSpanish = [&] {
            return field()->pair() == SelectLanguage::Pair{QStringLiteral("es"), 2} && app->findText(spanishTitle)
                   && app->find(QStringLiteral("assets/svg/idiomi/es.svg"));
        };
        QCOMPARE(app->shell()->locale(), tk::Locale(QStringLiteral("es"), QStringLiteral("ES")));
        QVERIFY(showsSpanish());
        QCOMPARE(stored(kLanguageKey), QStringLiteral("es"));
        // Both writes on disk, the second last, and nothing later changes the outcome.
        QVERIFY(app->waitUntil([&] { return onDisk(kLanguageKey) == QLatin1String("es"); }));
        app->settle();
        QCOMPARE(app->shell()->locale(), tk::Locale(QStringLiteral("es"), QStringLiteral("ES")));
        QCOMPARE(stored(kLanguageKey), QStringLiteral("es"));
        QCOMPARE(onDisk(kLanguageKey), QStringLiteral("es"));

        // The next start finds what this run left on disk.
        const QString kept = *onDisk(kLanguageKey);
        app.reset();
        app = std::make_unique<AppHarness>(AppHarness::Options{.manualClock = manualClock});
        app->storeLanguage(kept);
        QVERIFY(openPage());
        QCOMPARE(app->shell()->locale(), tk::Locale(QStringLiteral("es")));
        QVERIFY(showsSpanish());
    }

    // The Russian row is the one drawn selected, whatever the language; rows in the picker's order.
    void russianRowIsDrawnSelected()
    {
        QVERIFY(openPage({.language = QStringLiteral("it")}));
        QVERIFY(openPicker());
        const QList<LanguagePickerRow *> rows = picker()->rows();
        QCOMPARE(rows.size(), 10);
        const QStringList codes{"en", "es", "zh", "ar", "fr", "ru", "pt", "de", "ja", "it"};
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(rows.at(i)->option().code, codes.at(i));
            QCOMPARE(rows.at(i)->isSelected(), i == 5);
            QCOMPARE(app->textOf(rows.at(i)->findChild<CustomText *>()), labelOf(i + 1, QStringLiteral("it")));
        }
        app->settle();
        const QImage picture = app->render();
        const auto background = [&](const LanguagePickerRow *row) {
            // Beside the flag, under no text.
            return picture.pixelColor(row->mapTo(&app->window(), QPoint(6, row->height() / 2)));
        };
        QCOMPARE(background(rows.at(5)), ColorConstant::chipGoldQuorvin());
        QCOMPARE(background(rows.at(9)), CustomTheme::normalTheme().dialogBackgroundColor);
    }

    // The close icon, Escape and a click outside close the picker and change nothing.
    void closingThePickerChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close icon") << QStringLiteral("close");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("outside") << QStringLiteral("outside");
    }
    void closingThePickerChangesNothing()
    {
        QFETCH(QString, how);
        QVERIFY(openPage({.language = QStringLiteral("it")}));
        QVERIFY(openPicker());
        if (how == QLatin1String("close")) {
            app->click(app->find(LanguagePickerDialog::kCloseName));
        } else if (how == QLatin1String("escape")) {
            app->press(Qt::Key_Escape);
        } else {
            QWidget *barrier = picker()->parentWidget()->parentWidget();
            QTest::mouseClick(barrier, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        }
        QVERIFY(app->waitUntil([&] { return app->shell()->currentWidget() == page(); }));
        app->settle();
        QCOMPARE(app->shell()->locale(), tk::Locale(QStringLiteral("it")));
        QCOMPARE(stored(kLanguageKey), QStringLiteral("it"));
        QCOMPARE(field()->pair(), (SelectLanguage::Pair{QStringLiteral("it"), 10}));
        QCOMPARE(app->shell()->routeCount(), 3);
    }

    // The boxes act as a pair of radio buttons: a tap applies its theme and writes it, also when
    // it is ticked already.
    void themeBoxesApplyAndStore_data()
    {
        QTest::addColumn<tk::ThemeMode>("start");
        QTest::addColumn<QString>("box");
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::addColumn<QString>("value");
        QTest::newRow("light again") << tk::ThemeMode::Light << SettingsScreen::kLightKey << tk::ThemeMode::Light
                                     << QStringLiteral("1");
        QTest::newRow("light to dark") << tk::ThemeMode::Light << SettingsScreen::kDarkKey << tk::ThemeMode::Dark
                                       << QStringLiteral("2");
        QTest::newRow("dark to light") << tk::ThemeMode::Dark << SettingsScreen::kLightKey << tk::ThemeMode::Light
                                       << QStringLiteral("1");
    }
    void themeBoxesApplyAndStore()
    {
        QFETCH(tk::ThemeMode, start);
        QFETCH(QString, box);
        QFETCH(tk::ThemeMode, mode);
        QFETCH(QString, value);
        QVERIFY(openPage({.theme = start}));
        auto *light = app->find<CustomCheckbox>(SettingsScreen::kLightKey);
        auto *dark = app->find<CustomCheckbox>(SettingsScreen::kDarkKey);
        QVERIFY(light && dark);
        QCOMPARE(light->value(), start == tk::ThemeMode::Light);
        QCOMPARE(dark->value(), start == tk::ThemeMode::Dark);
        // Something else in the box, so that the write shows.
        QVERIFY(overwrite(kThemeKey, QStringLiteral("0")));

        app->click(app->find(box));
        QCOMPARE(app->container().read(themeModeProvider), mode);
        QVERIFY(app->waitUntil([&] { return stored(kThemeKey) == value; }));
        app->settle();
        QCOMPARE(app->shell()->themeMode(), mode);
        QCOMPARE(light->value(), mode == tk::ThemeMode::Light);
        QCOMPARE(dark->value(), mode == tk::ThemeMode::Dark);
    }

    // The QR-sheet page takes the language of the locale current when the link is tapped.
    void qrSheetLinkOpensThePageOfTheLanguage_data()
    {
        QTest::addColumn<QString>("storedLanguage");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("path");
        QTest::newRow("de_DE") << QString() << QStringLiteral("de_DE") << QStringLiteral("/de/download-qr");
        QTest::newRow("de restored at start") << QStringLiteral("de") << QString() << QStringLiteral("/de/download-qr");
        QTest::newRow("capital code") << QString() << QStringLiteral("DE_DE") << QStringLiteral("/de/download-qr");
    }
    void qrSheetLinkOpensThePageOfTheLanguage()
    {
        QFETCH(QString, storedLanguage);
        QFETCH(QString, locale);
        QFETCH(QString, path);
        QVERIFY(openPage({.language = storedLanguage}, locale));
        app->click(app->find(SettingsScreen::kBannerLinkKey));
        QCOMPARE(app->openedUrls(), QList<QUrl>{QUrl(QString::fromLatin1(build_settings::kWebHost) + path)});
    }

    // Tab stops at every control of the page in the order shown, the QR-sheet link last, and
    // Enter follows the link.
    void keyboardReachesTheLink()
    {
        QVERIFY(openPage({}, QStringLiteral("de_DE")));
        QStringList order;
        for (int i = 0; i < 4; ++i) {
            app->press(Qt::Key_Tab);
            order << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        }
        QCOMPARE(order, (QStringList{SelectLanguage::kName, SettingsScreen::kLightKey, SettingsScreen::kDarkKey,
                                     SettingsScreen::kBannerLinkKey}));
        app->press(Qt::Key_Return);
        QCOMPARE(app->openedUrls(),
                 QList<QUrl>{QUrl(QString::fromLatin1(build_settings::kWebHost) + QStringLiteral("/de/download-qr"))});
    }

    // After a language pick the link follows the new language, not the one the page was made in.
    void qrSheetLinkFollowsAPick()
    {
        QVERIFY(openPage({.language = QStringLiteral("it")}));
        QVERIFY(openPicker());
        app->click(app->find(LanguageOption::labelKeyOf(4)));
        QCOMPARE(page()->languageCode(), QStringLiteral("it"));
        app->click(app->find(SettingsScreen::kBannerLinkKey));
        QCOMPARE(app->openedUrls(),
                 QList<QUrl>{QUrl(QString::fromLatin1(build_settings::kWebHost) + QStringLiteral("/ar/download-qr"))});
    }

    // The picture: the sizes and colours the design fixes, the same layout in every language.
    void pictureOfThePage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::newRow("English, light") << QStringLiteral("en") << tk::ThemeMode::Light;
        QTest::newRow("English, dark") << QStringLiteral("en") << tk::ThemeMode::Dark;
        QTest::newRow("Arabic, light") << QStringLiteral("ar") << tk::ThemeMode::Light;
    }
    void pictureOfThePage()
    {
        QFETCH(QString, language);
        QFETCH(tk::ThemeMode, mode);
        const bool dark = mode == tk::ThemeMode::Dark;
        QVERIFY(openPage({.language = language, .theme = mode}));
        app->settle();
        QWidget *window = &app->window();
        QWidget *title = app->findText(AppLocalization::translate(SettingsScreen::kTitleKey, language));
        QWidget *banner = app->find(SettingsScreen::kBannerTextKey);
        QWidget *icon = app->find(SettingsScreen::kPdfIcon);
        QWidget *link = app->find(SettingsScreen::kBannerLinkKey);
        auto *light = app->find<CustomCheckbox>(SettingsScreen::kLightKey);
        auto *darkBox = app->find<CustomCheckbox>(SettingsScreen::kDarkKey);
        QVERIFY(title && banner && icon && link && light && darkBox);

        // Title 30 below the top, centred; the field 44 below it, centred.
        const QRect titleBox = boxOf(title, window), fieldBox = boxOf(field(), window);
        QCOMPARE(titleBox.top(), 30);
        QVERIFY(qAbs(titleBox.center().x() - 640) <= 1);
        QCOMPARE(fieldBox.size(), QSize(380, 55));
        QCOMPARE(fieldBox.top() - titleBox.bottom() - 1, 44);
        QCOMPARE(fieldBox.left(), (1280 - 380) / 2);
        // The two boxes spaced evenly over 550; the text block 500 wide and 44 below the cards;
        // the icon 22 below the text block, 16 before the link.
        const QRect lightBox = boxOf(light, window), darkRect = boxOf(darkBox, window);
        const QRect bannerBox = boxOf(banner, window), iconBox = boxOf(icon, window), linkBox = boxOf(link, window);
        QCOMPARE(lightBox.top(), darkRect.top());
        QVERIFY(qAbs((lightBox.center().x() + darkRect.center().x()) / 2 - 640) <= 1);
        QCOMPARE(bannerBox.width(), 500);
        QCOMPARE(bannerBox.left(), (1280 - 500) / 2);
        // The boxes' 20-point slot ends 2 inside their tap area.
        QCOMPARE(bannerBox.top() - (lightBox.bottom() - 2) - 1, 44);
        QCOMPARE(iconBox.size(), QSize(23, 23));
        QCOMPARE(iconBox.top() - bannerBox.bottom() - 1, 22);
        QCOMPARE(linkBox.left() - iconBox.right() - 1, 16);

        const QImage picture = app->render();
        const QColor page = dark ? CustomTheme::darkTheme().scaffoldBackgroundColor : ColorConstant::whiteA700();
        QCOMPARE(picture.pixelColor(5, 5), page);
        // The tiles 100 × 100 above the captions: fill inside, border at the edge, corner rounded.
        const auto tileAt = [&](const CustomCheckbox *box) {
            const QRect card = boxOf(box->parentWidget(), window);
            return QRect(card.left() + (card.width() - 100) / 2, card.top(), 100, 100);
        };
        const QRect lightTile = tileAt(light), darkTile = tileAt(darkBox);
        QCOMPARE(picture.pixelColor(lightTile.left() + 4, lightTile.center().y()), ColorConstant::whiteA700());
        QCOMPARE(picture.pixelColor(lightTile.left(), lightTile.center().y()), QColor(Qt::black));
        QCOMPARE(picture.pixelColor(darkTile.left() + 4, darkTile.center().y()),
                 CustomTheme::darkTheme().scaffoldBackgroundColor);
        QCOMPARE(picture.pixelColor(darkTile.left(), darkTile.center().y()), ColorConstant::whiteA700());
        QCOMPARE(picture.pixelColor(lightTile.topLeft() + QPoint(1, 1)), page);
        // The ticked box is gold.
        const QRect ticked = boxOf(dark ? darkBox : light, window);
        QCOMPARE(picture.pixelColor(ticked.left() + 5, ticked.top() + 5), ColorConstant::goldQuorvin());
        // The PDF icon: white in the dark theme, grey in the light one.
        const QColor ink = dark ? ColorConstant::whiteA700() : ColorConstant::greyQuorvin();
        int inked = 0;
        for (int y = iconBox.top(); y <= iconBox.bottom(); ++y)
            for (int x = iconBox.left(); x <= iconBox.right(); ++x)
                inked += picture.pixelColor(x, y) == ink;
        QVERIFY2(inked > 40, qPrintable(QString::number(inked)));
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
