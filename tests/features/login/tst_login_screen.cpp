// The login screen in the whole console (tools/app_harness): both steps, the buttons' rules, the
// country selector, the store badges, the sign-out after a refused request and a whole sign-in
// against the development back end.

#include "app_harness.h"

#include "core/providers/auth/session_provider.h"
#include "core/providers/theme/theme_provider.h"
#include "features/login/views/login_screen.h"
#include "features/login/widgets/country_picker_dialog.h"
#include "features/login/widgets/custom_input_code.h"
#include "features/login/widgets/custom_login_button.h"
#include "features/login/widgets/horizontal_logo.h"
#include "features/login/widgets/verify_auth_button.h"
#include "localization/app_localization.h"
#include "main_window.h"
#include "utils/color_constant.h"
#include "widget/field_border.h"

#include <tk/shell/shell.h>
#include <tk/state.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest>

using harness::AppHarness;

Q_DECLARE_METATYPE(tk::ThemeMode)

namespace {

const QString kLogin = QStringLiteral("/login_screen");
const QString kHome = QStringLiteral("/home_screen");
const QString kLoginPath = QStringLiteral("/v1/auth/login-using-code");
const QString kTestLogin = QStringLiteral("/test/login");

} // namespace

class TestLoginScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> app;

    // Starts the console (nobody signed in: the splash opens the login screen).
    bool start(const QString &language = QStringLiteral("en"), tk::ThemeMode mode = tk::ThemeMode::Light)
    {
        if (!app->startAt(kLogin, {.language = language, .theme = mode}))
            return false;
        app->advance(std::chrono::milliseconds(50)); // the first frames
        return true;
    }

    LoginScreen *screen() const { return qobject_cast<LoginScreen *>(app->shell()->currentWidget()); }
    QLineEdit *number() const { return app->find<QLineEdit>(QStringLiteral("phone-number")); }
    CustomInputCode *cells() const { return app->find<CustomInputCode>(QStringLiteral("security-code")); }
    CustomLoginButton *loginButton() const { return app->find<CustomLoginButton>(CustomLoginButton::kLabelKey); }
    VerifyAuthButton *confirmButton() const { return app->find<VerifyAuthButton>(VerifyAuthButton::kLabelKey); }
    QString code() const { return screen()->codeController()->text(); }

    void paste(QWidget *target, const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        target->setFocus(Qt::OtherFocusReason);
        app->press(Qt::Key_V, Qt::ControlModifier, target);
    }

    // From the phone step with `digits` typed to the code step.
    bool toCodeStep(const QString &digits = QStringLiteral("3331234567"))
    {
        app->type(number(), digits);
        app->click(loginButton());
        return screen()->isCodeStep() && cells();
    }

    CountryPickerDialog *openCountries()
    {
        app->click(app->find(QStringLiteral("country-selector")));
        app->waitUntil([&] { return app->find(QStringLiteral("country-picker")) != nullptr; });
        return app->find<CountryPickerDialog>(QStringLiteral("country-picker"));
    }

private slots:
    void init() { app = std::make_unique<AppHarness>(); }
    void cleanup() { app.reset(); }

    // The first button: disabled without a number; digits only, letters typed or pasted dropped;
    // Enter presses it once it may be pressed.
    void firstButtonFollowsTheNumber()
    {
        QVERIFY2(start(), qPrintable(app->failure()));
        QVERIFY(loginButton() && number());
        QVERIFY(loginButton()->isDisabled());
        QCOMPARE(QApplication::focusWidget(), number());
        app->press(Qt::Key_Return);
        QVERIFY(!screen()->isCodeStep());

        app->type(number(), QStringLiteral("abc"));
        QCOMPARE(number()->text(), QString());
        QVERIFY(loginButton()->isDisabled());
        app->type(number(), QStringLiteral("3"));
        QVERIFY(!loginButton()->isDisabled());
        app->type(number(), QStringLiteral("x3-"));
        QCOMPARE(number()->text(), QStringLiteral("33"));
        paste(number(), QStringLiteral("31a2 4"));
        QCOMPARE(number()->text(), QStringLiteral("333124"));
        QCOMPARE(screen()->nationalNumber(), QStringLiteral("333124"));
        number()->selectAll();
        app->press(Qt::Key_Backspace);
        QVERIFY(loginButton()->isDisabled());

        app->type(number(), QStringLiteral("7"));
        app->press(Qt::Key_Return);
        QVERIFY(screen()->isCodeStep());
        QCOMPARE(QApplication::focusWidget(), cells());
    }

    // The confirm button: enabled by six characters, by typing or by one paste.
    void confirmButtonFollowsTheCode()
    {
        QVERIFY(start());
        QVERIFY(toCodeStep());
        QVERIFY(confirmButton()->isDisabled());
        app->type(cells(), QStringLiteral("ab3d5"));
        QVERIFY(confirmButton()->isDisabled());
        app->type(cells(), QStringLiteral("6"));
        QVERIFY(!confirmButton()->isDisabled());
        QCOMPARE(code(), QStringLiteral("ab3d56"));
        app->type(cells(), QStringLiteral("7")); // six cells: nothing more goes in
        QCOMPARE(code(), QStringLiteral("ab3d56"));
        app->press(Qt::Key_Backspace);
        QCOMPARE(code(), QStringLiteral("ab3d5"));
        QVERIFY(confirmButton()->isDisabled());

        // A paste fills the cells from the first one, six characters at most.
        paste(cells(), QStringLiteral("  qrv7k2xyz\n"));
        QCOMPARE(code(), QStringLiteral("qrv7k2"));
        QVERIFY(!confirmButton()->isDisabled());
        paste(cells(), QStringLiteral("AB"));
        QCOMPARE(code(), QStringLiteral("AB"));
        QVERIFY(confirmButton()->isDisabled());
        QVERIFY(!confirmButton()->isLoading());
    }

    // Back clears the code and keeps the number; forward again keeps the number.
    void stepsKeepAndClear()
    {
        QVERIFY(start());
        QVERIFY(toCodeStep(QStringLiteral("3331234567")));
        app->type(cells(), QStringLiteral("QRV"));
        app->click(app->find(QStringLiteral("back")));
        QVERIFY(!screen()->isCodeStep());
        QCOMPARE(code(), QString());
        QCOMPARE(number()->text(), QStringLiteral("3331234567"));
        QCOMPARE(QApplication::focusWidget(), number());
        app->click(loginButton());
        QVERIFY(screen()->isCodeStep());
        QCOMPARE(screen()->nationalNumber(), QStringLiteral("3331234567"));
        QCOMPARE(code(), QString());
        QVERIFY(!app->find(QStringLiteral("phone-number")));

        // Tab follows what the member sees: back mark, cells, confirm button.
        app->type(cells(), QStringLiteral("QRV7K2"));
        app->press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), confirmButton());
        app->press(Qt::Key_Backtab);
        app->press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), app->find(QStringLiteral("back")));
        app->press(Qt::Key_Space);
        QVERIFY(!screen()->isCodeStep());
        app->press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), app->find(QStringLiteral("country-selector")));
        app->press(Qt::Key_Tab);
        app->press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), loginButton());
    }

    // A whole sign-in as a member does it: Italy picked in the selector, the number typed, the
    // code pasted in lower case, Enter in the last cell.
    void signInThroughTheScreen()
    {
        QVERIFY(start());
        CountryPickerDialog *countries = openCountries();
        QVERIFY(countries);
        app->type(countries->searchInput(), QStringLiteral("ITALY"));
        QCOMPARE(countries->highlighted(), QStringLiteral("IT"));
        app->press(Qt::Key_Return);
        QVERIFY(app->waitForRoute(kLogin));
        QCOMPARE(screen()->regionCode(), QStringLiteral("IT"));
        QCOMPARE(QApplication::focusWidget(), number());
        QVERIFY(toCodeStep(QStringLiteral("3331234567")));
        paste(cells(), QStringLiteral("qrv7k2"));
        QVERIFY(!confirmButton()->isDisabled());
        app->press(Qt::Key_Return, Qt::NoModifier, cells());
        QVERIFY(app->waitForRoute(kHome, std::chrono::milliseconds(10000)));
        QCOMPARE(app->shell()->routeNames().mid(1), (QStringList{kLogin, kHome}));
        QVERIFY(app->messages().isEmpty());

        const auto requests = app->server().requestsTo(kLoginPath);
        QCOMPARE(requests.size(), std::size_t(1));
        const nlohmann::json body = nlohmann::json::parse(requests.front().body.toStdString());
        QCOMPARE(body, (nlohmann::json{{"prefix", "+39"}, {"phone_number", "3331234567"}, {"auth_code", "QRV7K2"}}));
        QVERIFY(app->isSignedIn());
    }

    // While the back end thinks, the confirm button is disabled and shows no mark (the first
    // button, out of sight, shows its mark).
    void confirmWhileSignInRuns()
    {
        QVERIFY(start());
        app->server().noAnswer("POST", kLoginPath);
        QVERIFY(toCodeStep());
        app->type(cells(), QStringLiteral("QRV7K2"));
        app->click(confirmButton());
        QVERIFY(app->waitUntil([&] { return !app->server().requestsTo(kLoginPath).empty(); }));
        QVERIFY(confirmButton()->isDisabled());
        QVERIFY(!confirmButton()->isLoading());
        QVERIFY(app->shell()->findChild<CustomLoginButton *>()->isLoading());
        app->click(confirmButton()); // nothing: one attempt at a time
        app->advance(std::chrono::milliseconds(100));
        QCOMPARE(app->server().requestsTo(kLoginPath).size(), std::size_t(1));
    }

    // The confirm button acts once for input that reaches it twice: a double click, two clicks in
    // one turn of the event loop (it is disabled at the first press), Enter held in the code.
    // One sign-in request, one load of the profile.
    void confirmSignsInOnce_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("double click") << QStringLiteral("double click");
        QTest::newRow("two clicks at once") << QStringLiteral("two clicks at once");
        QTest::newRow("Enter held") << QStringLiteral("Enter held");
        // The back end answers between the two clicks: the sign-in is through by the second.
        QTest::newRow("two clicks 120 ms apart") << QStringLiteral("two clicks apart");
    }
    void confirmSignsInOnce()
    {
        QFETCH(QString, input);
        QVERIFY(start());
        CountryPickerDialog *countries = openCountries();
        QVERIFY(countries);
        app->type(countries->searchInput(), QStringLiteral("ITALY"));
        app->press(Qt::Key_Return);
        QVERIFY(app->waitForRoute(kLogin));
        QVERIFY(toCodeStep());
        app->type(cells(), QStringLiteral("QRV7K2"));
        QVERIFY(!confirmButton()->isDisabled());
        app->server().clearRequests();
        if (input == QLatin1String("double click")) {
            app->doubleClick(confirmButton());
        } else if (input == QLatin1String("two clicks at once")) {
            const QPointF at = QRectF(confirmButton()->faceRect()).center();
            for (int i = 0; i < 2; ++i)
                for (QEvent::Type kind : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    QMouseEvent event(kind, at, confirmButton()->mapToGlobal(at), Qt::LeftButton,
                                      kind == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                    QApplication::sendEvent(confirmButton(), &event);
                }
        } else if (input == QLatin1String("two clicks apart")) {
            VerifyAuthButton *confirm = confirmButton();
            app->click(confirm);
            // The whole sign-in is through before the second click: the home screen is sliding in
            // over the login screen, whose button still shows at its side.
            QVERIFY(app->waitUntil([&] { return app->currentRoute() == kHome; }));
            app->advance(std::chrono::milliseconds(120));
            QVERIFY(confirm->isVisible());
            app->click(confirm);
        } else {
            cells()->setFocus(Qt::OtherFocusReason);
            app->hold(Qt::Key_Return, std::chrono::milliseconds(500));
        }
        QVERIFY(app->waitForRoute(kHome, std::chrono::milliseconds(10000)));
        app->settle();
        QCOMPARE(app->server().requestsTo(kLoginPath).size(), std::size_t(1));
        QCOMPARE(app->server().requestsTo(QStringLiteral("/v1/profile/me")).size(), std::size_t(1));
        QCOMPARE(app->shell()->routeNames().mid(1), (QStringList{kLogin, kHome}));
    }

    // A refusal clears the code (the controller does): the screen follows it.
    void refusalClearsTheCode()
    {
        QVERIFY(start());
        app->server().answer("POST", kLoginPath, 400, {{"error", {{"code", 400}, {"message", "Invalid auth code"}}}});
        QVERIFY(toCodeStep());
        app->type(cells(), QStringLiteral("QRV7K3"));
        app->click(confirmButton());
        QVERIFY(app->waitUntil([&] { return !app->messages().isEmpty(); }));
        QCOMPARE(app->messages(),
                 QStringList{QStringLiteral("error: ") + AppLocalization::translate("info-code-correctly.text", "en")});
        QVERIFY(screen()->isCodeStep());
        QCOMPARE(code(), QString());
        QVERIFY(!screen()->isCodeComplete());
        QVERIFY(confirmButton()->isDisabled());
        QCOMPARE(screen()->nationalNumber(), QStringLiteral("3331234567"));
    }

    void logoutAfterARefusedRequest_data()
    {
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("interceptorLogout") << QVariant(QVariantMap{{"interceptorLogout", true}}) << true;
        QTest::newRow("no argument") << QVariant() << false;
        QTest::newRow("false") << QVariant(QVariantMap{{"interceptorLogout", false}}) << false;
        QTest::newRow("text, not a boolean") << QVariant(QVariantMap{{"interceptorLogout", "true"}}) << false;
    }
    void logoutAfterARefusedRequest()
    {
        QFETCH(QVariant, argument);
        QFETCH(bool, signedOut);
        QVERIFY(app->startAt(kHome, {.staff = harness::Staff::complete}));
        QVERIFY(app->open(kLogin, argument));
        QVERIFY(app->isSignedIn());
        app->advance(std::chrono::milliseconds(100));
        QCOMPARE(app->waitUntil([&] { return !app->isSignedIn(); }, std::chrono::milliseconds(signedOut ? 5000 : 300)),
                 signedOut);
        QCOMPARE(app->currentRoute(), kLogin);
        QVERIFY(!screen()->isCodeStep());
        QVERIFY(app->messages().isEmpty());
    }

    // The console closes while the sign-out still waits for the key store to delete the session
    // token: the wait ends with the console, and nothing that the sign-out held outlives it.
    void closingWhileTheKeyStoreHasNotAnswered()
    {
        QVERIFY(app->startAt(kHome, {.staff = harness::Staff::complete}));
        auto deletes = std::make_shared<std::vector<tk::BinaryMessenger::Reply>>();
        app->engine().messenger().setMessageHandler(QString::fromLatin1(tk::secure_storage_channel::kName),
                                                    [deletes](const QByteArray &, tk::BinaryMessenger::Reply reply) {
                                                        deletes->push_back(std::move(reply)); // no answer in time
                                                    });
        const std::weak_ptr<SessionService> session = app->container().read(sessionProvider);
        QVERIFY(!session.expired());
        QVERIFY(app->open(kLogin, QVariantMap{{"interceptorLogout", true}}));
        app->advance(std::chrono::milliseconds(100)); // the first frame starts the sign-out
        QVERIFY(app->waitUntil([&] { return !deletes->empty(); }));
        app.reset();
        QVERIFY(session.expired());
    }

    // The badges of the locale in force when the screen opens: both codes equal, else en, US.
    void badgesOfTheLocale_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("android");
        QTest::addColumn<QSize>("androidSize");
        QTest::addColumn<QString>("ios");
        const QSize png(163, 50);
        const QSize svg(65, 65);
        QTest::newRow("it, IT") << "it" << "IT" << "google-play-badge_ITA.svg" << svg
                                << "Download_on_the_App_Store_Badge_IT_RGB_blk_100317.svg";
        QTest::newRow("ja, JP") << "ja" << "JP" << "google-play-badge_EN.png" << png
                                << "Download_on_the_App_Store_Badge_US-UK_RGB_blk_092917.svg";
        QTest::newRow("ja, JA") << "ja" << "JA" << "google-play-badge_JAP.png" << png
                                << "Download_on_the_App_Store_Badge_JP_RGB_blk_100317.svg";
        QTest::newRow("pt, BR") << "pt" << "BR" << "google-play-badge_EN.png" << png
                                << "Download_on_the_App_Store_Badge_US-UK_RGB_blk_092917.svg";
        QTest::newRow("it alone") << "it" << "" << "google-play-badge_EN.png" << png
                                  << "Download_on_the_App_Store_Badge_US-UK_RGB_blk_092917.svg";
    }
    void badgesOfTheLocale()
    {
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(QString, android);
        QFETCH(QSize, androidSize);
        QFETCH(QString, ios);
        QVERIFY(start());
        app->shell()->setLocale(tk::Locale(language, country));
        app->shell()->addRoute({kTestLogin, [] { return new LoginScreen; }});
        QVERIFY(app->open(kTestLogin));
        app->settle();
        QWidget *androidBadge = app->find(LoginScreen::kAndroidBadges + android);
        QWidget *iosBadge = app->find(LoginScreen::kIosBadges + ios);
        QVERIFY(androidBadge && iosBadge);
        QCOMPARE(androidBadge->size(), androidSize);
        QCOMPARE(iosBadge->size(), QSize(50, 50));
        const QPoint androidAt = androidBadge->mapTo(&app->window(), QPoint());
        QCOMPARE(iosBadge->mapTo(&app->window(), QPoint()).x() - (androidAt.x() + androidSize.width()), 18);
        // The badge stays with the screen when the locale changes later.
        app->shell()->setLocale(tk::Locale(QStringLiteral("de"), QStringLiteral("DE")));
        QVERIFY(app->find(LoginScreen::kAndroidBadges + android));
    }

    void wordMarkOfTheTheme_data()
    {
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("other");
        QTest::newRow("light") << tk::ThemeMode::Light << HorizontalLogo::kWordMark << HorizontalLogo::kWordMarkDark;
        QTest::newRow("dark") << tk::ThemeMode::Dark << HorizontalLogo::kWordMarkDark << HorizontalLogo::kWordMark;
    }
    void wordMarkOfTheTheme()
    {
        QFETCH(tk::ThemeMode, mode);
        QFETCH(QString, shown);
        QFETCH(QString, other);
        QVERIFY(start(QStringLiteral("en"), mode));
        QVERIFY(app->find(shown));
        QVERIFY(!app->find(other));
        QVERIFY(app->find(HorizontalLogo::kHeart));
        const auto flipped = mode == tk::ThemeMode::Dark ? tk::ThemeMode::Light : tk::ThemeMode::Dark;
        app->container().read(themeModeProvider.notifier())->setState(flipped);
        QVERIFY(app->waitUntil([&] { return app->find(other) != nullptr; }));
        QVERIFY(!app->find(shown));
    }

    // The list in the current language (tables first, ICU for regions they lack), searched by
    // name or code, picked with the arrow keys, closed with Escape.
    void countrySelector()
    {
        QVERIFY(start(QStringLiteral("it")));
        CountryPickerDialog *countries = openCountries();
        QVERIFY(countries);
        QCOMPARE(countries->size(), QSize(800, 500));
        QCOMPARE(countries->shown().size(), 245);
        QCOMPARE(countries->highlighted(), QStringLiteral("US"));
        QCOMPARE(countries->searchInput()->placeholderText(), QStringLiteral("Cerca"));
        const auto nameOf = [&](const QString &region) {
            for (const PhoneCountry &country : countries->shown())
                if (country.regionCode == region)
                    return country.name;
            return QString();
        };
        QCOMPARE(nameOf("IT"), AppLocalization::translate("country.IT", "it")); // "Italia"
        QCOMPARE(nameOf("CI"), AppLocalization::translate("country.CI", "it"));
        QCOMPARE(nameOf("EH"), QStringLiteral("Sahara occidentale")); // no table has it

        app->type(countries->searchInput(), QStringLiteral("CITTÀ DEL"));
        QCOMPARE(countries->shown().size(), 1);
        QCOMPARE(countries->highlighted(), QStringLiteral("VA"));
        countries->searchInput()->clear();
        app->type(countries->searchInput(), QStringLiteral("xyzzy"));
        QVERIFY(countries->shown().isEmpty());
        QWidget *noResults = app->find(CountryPickerDialog::kNoResultsKey);
        QVERIFY(noResults);
        QCOMPARE(AppHarness::textOf(noResults), AppLocalization::translate(CountryPickerDialog::kNoResultsKey, "it"));
        QVERIFY(!countries->listView()->isVisible());
        app->press(Qt::Key_Return); // nothing to pick
        QCOMPARE(app->shell()->currentWidget(), countries);

        countries->searchInput()->clear();
        app->type(countries->searchInput(), QStringLiteral("+39"));
        QCOMPARE(countries->shown().size(), 2); // Città del Vaticano, Italia
        QCOMPARE(countries->highlighted(), QStringLiteral("VA"));
        app->press(Qt::Key_Down);
        QCOMPARE(countries->highlighted(), QStringLiteral("IT"));
        app->press(Qt::Key_Down); // stays on the last
        QCOMPARE(countries->highlighted(), QStringLiteral("IT"));
        app->press(Qt::Key_Escape);
        QVERIFY(app->waitForRoute(kLogin));
        QCOMPARE(screen()->regionCode(), QStringLiteral("US"));

        // A click on a row picks it.
        countries = openCountries();
        QVERIFY(countries);
        app->type(countries->searchInput(), QStringLiteral("39"));
        QListView *list = countries->listView();
        const QRect secondRow = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, secondRow.center());
        QVERIFY(app->waitForRoute(kLogin));
        QCOMPARE(screen()->regionCode(), QStringLiteral("IT"));
    }

    // The list of countries opens with the keyboard focus in its search field: typing searches at
    // once and Enter picks the country found. Enter held on the selector only opens the list.
    void countrySearchHasTheFocus()
    {
        QVERIFY(start());
        app->find(QStringLiteral("country-selector"))->setFocus(Qt::TabFocusReason);
        app->hold(Qt::Key_Return, std::chrono::milliseconds(500));
        auto *countries = app->find<CountryPickerDialog>(QStringLiteral("country-picker"));
        QVERIFY(countries);
        QCOMPARE(app->shell()->currentWidget(), countries);
        QCOMPARE(QApplication::focusWidget(), countries->searchInput());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ITALY"));
        QCOMPARE(countries->searchInput()->text(), QStringLiteral("ITALY"));
        QCOMPARE(countries->highlighted(), QStringLiteral("IT"));
        app->press(Qt::Key_Return);
        QVERIFY(app->waitForRoute(kLogin));
        QCOMPARE(screen()->regionCode(), QStringLiteral("IT"));
    }

    // A switch of language looks every text up again, the open list of countries included,
    // named and sorted in the new language; what was typed stays.
    void languageSwitch()
    {
        QVERIFY(start());
        app->type(number(), QStringLiteral("333"));
        CountryPickerDialog *countries = openCountries();
        QVERIFY(countries);
        app->type(countries->searchInput(), QStringLiteral("ital"));
        app->shell()->setLocale(tk::Locale(QStringLiteral("it")));
        QCOMPARE(countries->searchInput()->placeholderText(), QStringLiteral("Cerca"));
        QCOMPARE(countries->shown().size(), 1);
        QCOMPARE(countries->shown().front().name, QStringLiteral("Italia"));
        app->press(Qt::Key_Escape);
        QVERIFY(app->waitForRoute(kLogin));
        QVERIFY(app->findText(AppLocalization::translate(LoginScreen::kTitleKey, "it")));
        QCOMPARE(loginButton()->text(), AppLocalization::translate(CustomLoginButton::kLabelKey, "it"));
        QCOMPARE(number()->text(), QStringLiteral("333"));
        // The longer Italian notice is shown whole at its width.
        app->click(loginButton());
        app->settle();
        QWidget *notice = app->findText(AppLocalization::translate(LoginScreen::kSecurityCodeKey, "it"));
        QVERIFY(notice);
        QCOMPARE(notice->width(), 413);
        QVERIFY(notice->height() >= notice->heightForWidth(413));
    }

    // The sizes and a few colours the design fixes.
    void pictureOfTheScreen_data()
    {
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::addColumn<QColor>("page");
        QTest::addColumn<QColor>("cellFill");
        QTest::newRow("light") << tk::ThemeMode::Light << QColor(ColorConstant::whiteA700())
                               << QColor(ColorConstant::whiteA700());
        QTest::newRow("dark") << tk::ThemeMode::Dark << QColor(0x21, 0x21, 0x21) << QColor(0x21, 0x21, 0x21);
    }
    void pictureOfTheScreen()
    {
        QFETCH(tk::ThemeMode, mode);
        QFETCH(QColor, page);
        QFETCH(QColor, cellFill);
        QVERIFY(start(QStringLiteral("en"), mode));
        app->settle();
        const auto at = [&](const QWidget *w) { return QRect(w->mapTo(&app->window(), QPoint()), w->size()); };

        QWidget *field = app->find(QStringLiteral("country-selector"))->parentWidget();
        QCOMPARE(field->size(), QSize(380, 55));
        QWidget *qr = app->find(LoginScreen::kQrCode);
        QWidget *logo = app->find(LoginScreen::kQrLogo);
        QVERIFY(qr && logo);
        QCOMPARE(qr->size(), QSize(220, 220));
        QCOMPARE(at(logo).top() - at(qr).top(), 75);
        QCOMPARE(at(qr).right() - at(logo).right(), 75);
        // The form column is a third of the window; the columns are spaced evenly.
        const double formCentre = QRectF(at(field)).center().x();
        const int downloadWidth = 163 + 18 + 50;
        const double space = (1280 - 427 - downloadWidth) / 3.0;
        QVERIFY(qAbs(formCentre - (space + 427 / 2.0)) <= 1);
        QVERIFY(qAbs(QRectF(at(qr)).center().x() - (2 * space + 427 + downloadWidth / 2.0)) <= 1);

        QImage picture = app->render();
        QCOMPARE(picture.pixelColor(5, 5), page);
        // The rounded corner of the QR code shows the page; inside it, the code's white margin.
        QCOMPARE(picture.pixelColor(at(qr).topLeft()), page);
        QCOMPARE(picture.pixelColor(at(qr).topLeft() + QPoint(12, 3)), QColor(Qt::white));
        // The phone field's outline on its straight top edge.
        QCOMPARE(picture.pixelColor(at(field).center().x(), at(field).top()), kit::fieldOutlineColor());

        // The confirm button in gold once six characters are in; the cells' outline and fill.
        QVERIFY(toCodeStep());
        app->type(cells(), QStringLiteral("QRV7K2"));
        app->settle();
        picture = app->render();
        const QRectF face = confirmButton()->faceRect().translated(at(confirmButton()).topLeft());
        QCOMPARE(picture.pixelColor(face.toRect().left() + 12, int(face.center().y())), ColorConstant::goldQuorvin());
        for (int i : {0, 5}) {
            const QRect cell = cells()->cellRect(i).toRect().translated(at(cells()).topLeft());
            QCOMPARE(cell.size(), QSize(50, 50));
            QCOMPARE(picture.pixelColor(cell.left(), cell.center().y()), kit::fieldOutlineColor());
            QCOMPARE(picture.pixelColor(cell.left() + 4, cell.top() + 25), cellFill);
        }
        // The cells span the form column less an inset of 6 on either side.
        QCOMPARE(at(cells()).width(), 427 - 2 * 6);
        QCOMPARE(cells()->cellRect(5).right(), double(at(cells()).width()));
    }
};

QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
