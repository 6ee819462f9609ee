// The home shell in the whole console (tools/app_harness): the side bar's avatar and badges, the
// menu and the page view, sign-out, the web links and the version.

#include "admin_events_pages.h"
#include "app_harness.h"

#include "core/providers/auth/current_user_provider.h"
#include "core/providers/theme/theme_provider.h"
#include "core/services/auth/auth_service.h"
#include "core/widgets/circular_network_image.h"
#include "features/home/views/home_screen.h"
#include "features/home/widgets/menu_tile.h"
#include "features/home/widgets/profile_avatar.h"
#include "localization/app_localization.h"
#include "main_window.h"
#include "utils/color_constant.h"
#include "widget/custom_icon.h"
#include "widget/custom_link.h"
#include "widget/custom_text.h"
#include "widget/icon_glyph.h"

#include "await_task.h"

#include <build_settings.h>

#include <tk/engine.h>
#include <tk/platform/firebase_auth.h>
#include <tk/platform/secure_storage.h>
#include <tk/shell/shell.h>
#include <tk/views/page_view.h>

#include <QtTest>

using harness::AppHarness;
using harness::Staff;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(tk::ThemeMode)
Q_DECLARE_METATYPE(Staff)
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

const QString kProfilePath = QStringLiteral("/v1/profile/me");
const QString kSessionToken = QStringLiteral("session_token");

// The menu entries' object names, top to bottom.
const QString kEvents = QStringLiteral("general.events");
const QString kSettings = QStringLiteral("settings.title");
const QString kReport = QStringLiteral("menu-bars.report");
const QString kLogout = QStringLiteral("menu-bars.logout");

// A complete profile that is neither staff nor promoter, on no plan.
nlohmann::json plainProfile()
{
    return {{"id", 2001},         {"name", "Anna"}, {"surname", "Verdi"}, {"birth_day", "1990-01-01"},
            {"gender", 1},        {"is_staff", 0},  {"is_promoter", 0},   {"subscription_type", nullptr},
            {"media", nlohmann::json::array()}};
}

// The first widget of `root` with that object name, shown or not.
template <typename W = QWidget>
W *child(QWidget *root, const QString &name)
{
    return root ? root->findChild<W *>(name) : nullptr;
}

} // namespace

class TestHomeScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<AppHarness> app;
    std::shared_ptr<harness::AdminEventsPages> m_events;

    // Starts the console signed in as `staff` (with `profile` in place of the member's own when
    // given) and answers the home screen once it shows.
    HomeScreen *openHome(Staff staff = Staff::complete, const std::optional<nlohmann::json> &profile = std::nullopt,
                         tk::ThemeMode mode = tk::ThemeMode::Light, const QString &language = QStringLiteral("en"))
    {
        if (profile)
            app->server().answer("GET", kProfilePath, 200, {{"data", {{"user", *profile}}}});
        // The events page is tested on its own; here it shows one offline card, which never moves.
        m_events = harness::AdminEventsPages::install(app->server(), {harness::AdminEventRow{}});
        if (!app->startAt(QStringLiteral("/home_screen"), {.language = language, .theme = mode, .staff = staff}))
            return nullptr;
        // The page's slide in is over, and the events page has its list.
        app->settle();
        if (!app->runUntil([this] { return app->clock()->pendingTimers() == 0; }))
            return nullptr;
        return qobject_cast<HomeScreen *>(app->shell()->currentWidget());
    }

    MenuTile *tile(const QString &key) const { return app->find<MenuTile>(key); }

    // The entries that are highlighted, by object name.
    static QStringList highlighted(const HomeScreen *home)
    {
        QStringList names;
        for (const MenuTile *entry : home->menu())
            if (entry->isHighlighted())
                names << entry->objectName();
        return names;
    }

    // The pages the page view holds once those that left it are gone.
    static std::vector<int> builtPages(const HomeScreen *home)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return home->pageController()->builtIndexes();
    }

    // The colour of the ring at the top of its circle, as drawn.
    QColor ringOnScreen(const ProfileAvatar *avatar)
    {
        const QImage picture = app->render();
        const QPoint top = avatar->mapTo(&app->window(), ProfileAvatar::ringRect().topLeft().toPoint()
                                                             + QPoint(ProfileAvatar::kRingDiameter / 2, 1));
        return picture.pixelColor(top);
    }

    // Whether the key store holds the session token entry.
    bool hasSessionToken()
    {
        const auto entry = awaitTask(tk::SecureStorage(app->engine().messenger()).read(kSessionToken));
        return entry.ok() && entry.value().has_value();
    }

private slots:
    void init() { app = std::make_unique<AppHarness>(); }
    void cleanup()
    {
        app.reset();
        m_events.reset();
    }

    // The ring takes the plan's colour, or gold for staff and promoters; the plan badge shows only
    // for members who are neither; the crown marks staff, the shield promoters, over the crown.
    void badgesFollowThePlanAndTheRole_data()
    {
        QTest::addColumn<Staff>("staff");
        QTest::addColumn<nlohmann::json>("profile"); // null: the member's own
        QTest::addColumn<QColor>("ring");
        QTest::addColumn<QString>("planBadge"); // empty: none
        QTest::addColumn<double>("planBadgeSize");
        QTest::addColumn<bool>("crown");
        QTest::addColumn<bool>("shield");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("name");

        const QColor gold = ColorConstant::goldQuorvin();
        QTest::newRow("staff member on premium") << Staff::complete << nlohmann::json() << gold << QString() << 0.0
                                                 << true << false << true << QStringLiteral("Giulia Rossi");
        QTest::newRow("promoter on the base plan") << Staff::promoter << nlohmann::json() << gold << QString() << 0.0
                                                   << false << true << true << QStringLiteral("Sara Parker");
        QTest::newRow("business account") << Staff::business << nlohmann::json() << gold
                                          << QStringLiteral("calendar-star-solid") << 25.0 << false << false << false
                                          << QStringLiteral("Ken Ono");

        nlohmann::json both = plainProfile();
        both["is_staff"] = 1;
        both["is_promoter"] = 1;
        QTest::newRow("staff member and promoter")
            << Staff::complete << both << gold << QString() << 0.0 << true << true << false << QStringLiteral("Anna Verdi");

        nlohmann::json businessStaff = plainProfile();
        businessStaff["is_staff"] = 1;
        businessStaff["subscription_type"] = 3;
        QTest::newRow("business staff member")
            << Staff::complete << businessStaff << gold << QString() << 0.0 << true << false << false << QStringLiteral("Anna Verdi");

        nlohmann::json premium = plainProfile();
        premium["subscription_type"] = 1;
        premium["subscription_expire_at"] = "2026-06-01T00:00:00Z";
        QTest::newRow("premium member") << Staff::complete << premium << QColor(ColorConstant::redQuorvin())
                                        << QStringLiteral("stars-sharp-regular") << 30.0 << false << false << false
                                        << QStringLiteral("Anna Verdi");

        // The console's clock starts at 2026-01-01 12:00.
        nlohmann::json expired = plainProfile();
        expired["subscription_type"] = 2;
        expired["subscription_expire_at"] = "2026-01-01T11:59:00Z";
        QTest::newRow("premium expired a minute ago")
            << Staff::complete << expired << QColor(ColorConstant::greenQuorvin()) << QStringLiteral("solid-star-circle-user")
            << 25.0 << false << false << false << QStringLiteral("Anna Verdi");
    }
    void badgesFollowThePlanAndTheRole()
    {
        QFETCH(Staff, staff);
        QFETCH(nlohmann::json, profile);
        QFETCH(QColor, ring);
        QFETCH(QString, planBadge);
        QFETCH(double, planBadgeSize);
        QFETCH(bool, crown);
        QFETCH(bool, shield);
        QFETCH(bool, picture);
        QFETCH(QString, name);
        HomeScreen *home = openHome(staff, profile.is_null() ? std::nullopt : std::optional(profile));
        QVERIFY2(home, qPrintable(app->failure()));
        ProfileAvatar *avatar = home->avatar();

        QCOMPARE(avatar->look().ring, ring);
        QCOMPARE(ringOnScreen(avatar), ring);
        if (planBadge.isEmpty()) {
            QVERIFY(!avatar->planBadge());
        } else {
            QVERIFY(avatar->planBadge());
            QCOMPARE(avatar->planBadge()->icon(), planBadge);
            QCOMPARE(avatar->planBadge()->iconSize(), planBadgeSize);
            QCOMPARE(avatar->planBadge()->color(), ring);
        }
        QCOMPARE(avatar->crown() != nullptr, crown);
        QCOMPARE(avatar->shield() != nullptr, shield);
        // Every badge sits at the area's lower right corner; the shield is drawn last.
        const QPoint corner(ProfileAvatar::kAreaSize.width() - 1, ProfileAvatar::kAreaSize.height() - 1);
        for (QWidget *badge : {static_cast<QWidget *>(avatar->planBadge()), static_cast<QWidget *>(avatar->crown()),
                               static_cast<QWidget *>(avatar->shield())})
            if (badge)
                QCOMPARE(badge->geometry().bottomRight(), corner);
        if (shield)
            QCOMPARE(avatar->childAt(corner), avatar->shield());
        else if (crown)
            QCOMPARE(avatar->childAt(corner), avatar->crown());

        // The member's picture inside the ring, or the user glyph.
        if (picture) {
            auto *image = qobject_cast<CircularCachedNetworkImage *>(avatar->content());
            QVERIFY(image);
            QTRY_COMPARE(image->state(), CircularCachedNetworkImage::State::Loaded);
            QCOMPARE(QRectF(image->geometry()).center(), ProfileAvatar::ringRect().center());
            QVERIFY(ProfileAvatar::ringRect().adjusted(2, 2, -2, -2).contains(QRectF(image->geometry())));
        } else {
            auto *glyph = qobject_cast<IconGlyph *>(avatar->content());
            QVERIFY(glyph);
            QCOMPARE(glyph->codePoint(), ProfileAvatar::kUserGlyph);
        }
        QCOMPARE(child<CustomText>(home, QStringLiteral("profileName"))->text(), name);
    }

    // The menu jumps to its page at once; the entry of the page in view does nothing; a page is
    // built when it comes into view and gone once another is shown.
    void menuShowsItsPages()
    {
        HomeScreen *home = openHome();
        QVERIFY2(home, qPrintable(app->failure()));
        QCOMPARE(home->selectedPage(), 0);
        QCOMPARE(highlighted(home), QStringList{kEvents});
        QCOMPARE(builtPages(home), std::vector<int>{0});
        QPointer<QWidget> events = child(home, QStringLiteral("events_screen"));
        QVERIFY(events && events->isVisible());

        // The menu's order is not the pages': settings is the third page.
        app->click(tile(kSettings));
        QCOMPARE(home->selectedPage(), int(HomeScreen::kSettingsPage));
        QCOMPARE(home->pageController()->currentPage(), 2);
        QVERIFY(!home->pageController()->isMoving());
        QCOMPARE(highlighted(home), QStringList{kSettings});
        QCOMPARE(builtPages(home), std::vector<int>{2});
        QVERIFY(!events);
        QPointer<QWidget> settings = child(home, QStringLiteral("settingsScreen"));
        QVERIFY(settings && settings->isVisible());
        QCOMPARE(settings->mapTo(home, QPoint(0, 0)), QPoint(251, 0));

        // Tapping the highlighted entry changes nothing, not even the page's state.
        app->click(tile(kSettings));
        app->settle();
        QCOMPARE(home->selectedPage(), 2);
        QVERIFY(settings);

        app->click(tile(kReport));
        QCOMPARE(home->selectedPage(), int(HomeScreen::kReportPage));
        QCOMPARE(highlighted(home), QStringList{kReport});
        QCOMPARE(builtPages(home), std::vector<int>{1});
        QVERIFY(child(home, QStringLiteral("reportStaffScreen")));
        QVERIFY(!settings);

        // Back to the events: a page built afresh.
        app->click(tile(kEvents));
        QCOMPARE(highlighted(home), QStringList{kEvents});
        QVERIFY(child(home, QStringLiteral("events_screen")));
        QVERIFY(app->runUntil([&] { return app->clock()->pendingTimers() == 0; }));
    }

    // Dragging the pages sideways moves the highlight with the page that covers most of the view.
    void highlightFollowsADrag()
    {
        HomeScreen *home = openHome();
        QVERIFY2(home, qPrintable(app->failure()));
        tk::PageView *pages = home->pageController();
        QWidget *window = &app->window();
        QWidget *events = child(home, QStringLiteral("events_screen"));
        const QPoint from(600, 300);
        const QPoint start = window->mapFromGlobal(events->mapToGlobal(from));
        QTest::mousePress(events, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, start + QPoint(-200, 0), 10);
        // Both pages in view while the drag goes on; the events page still covers most of it.
        QCOMPARE(builtPages(home), (std::vector<int>{0, 1}));
        QCOMPARE(highlighted(home), QStringList{kEvents});
        QTest::mouseMove(window, start + QPoint(-600, 0), 10);
        QCOMPARE(home->selectedPage(), 1);
        QCOMPARE(highlighted(home), QStringList{kReport});
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(-600, 0), 300);
        app->advance(tk::PageView::kSnapDuration + 100ms);
        QVERIFY(!pages->isMoving());
        QCOMPARE(pages->currentPage(), 1);
        QCOMPARE(builtPages(home), std::vector<int>{1});
        QCOMPARE(highlighted(home), QStringList{kReport});
        QCOMPARE(app->clock()->pendingTimers(), 0);
    }

    // Tab walks the menu from top to bottom; Enter and Space press the entry with the focus.
    void keyboardWalksTheMenu()
    {
        HomeScreen *home = openHome();
        QVERIFY2(home, qPrintable(app->failure()));
        QStringList order;
        for (int i = 0; i < 4; ++i) {
            app->press(Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, (QStringList{kEvents, kSettings, kReport, kLogout}));
        app->press(Qt::Key_Backtab);
        app->press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), tile(kSettings));
        app->press(Qt::Key_Return);
        QCOMPARE(home->selectedPage(), 2);
        app->press(Qt::Key_Tab);
        app->press(Qt::Key_Space);
        QCOMPARE(home->selectedPage(), 1);
        // The highlighted entry ignores the keys as it ignores clicks.
        app->press(Qt::Key_Enter);
        QCOMPARE(home->selectedPage(), 1);
        QCOMPARE(QApplication::focusWidget(), tile(kReport));
    }

    // A sign-out that is not confirmed leaves everything as it was, on the same page.
    void signOutNotConfirmed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << QStringLiteral("cancel");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("tap outside") << QStringLiteral("outside");
    }
    void signOutNotConfirmed()
    {
        QFETCH(QString, how);
        HomeScreen *home = openHome();
        QVERIFY2(home, qPrintable(app->failure()));
        app->click(tile(kReport));
        app->click(tile(kLogout));
        QWidget *dialog = app->find(QStringLiteral("modalStandard"));
        QVERIFY(dialog);
        QCOMPARE(app->textOf(app->find(QStringLiteral("content"))),
                 AppLocalization::translate(QStringLiteral("info.delete-generic.text"), QStringLiteral("en")));
        if (how == QLatin1String("cancel"))
            app->click(app->find(QStringLiteral("cancel")));
        else if (how == QLatin1String("escape"))
            app->press(Qt::Key_Escape);
        else // the barrier around the dialog
            QTest::mouseClick(dialog->parentWidget()->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
        app->settle();
        QVERIFY(!app->find(QStringLiteral("modalStandard")));
        QCOMPARE(app->currentRoute(), QStringLiteral("/home_screen"));
        QVERIFY(app->isSignedIn());
        QVERIFY(app->container().read(currentUserProvider));
        QCOMPARE(home->selectedPage(), int(HomeScreen::kReportPage));
        QCOMPARE(highlighted(home), QStringList{kReport});
    }

    // Confirmed by click or from the keyboard (the dialog opens on its cancel button, Tab reaches
    // confirm, Enter presses it): signed out, the session token deleted, and the login screen
    // pushed over the home screen.
    void signOutConfirmed_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("click") << false;
        QTest::newRow("Enter") << true;
    }
    void signOutConfirmed()
    {
        QFETCH(bool, byKeyboard);
        HomeScreen *home = openHome();
        QVERIFY2(home, qPrintable(app->failure()));
        QVERIFY(awaitTask(tk::SecureStorage(app->engine().messenger()).write(kSessionToken, QStringLiteral("x"))).ok());
        QVERIFY(hasSessionToken());
        if (byKeyboard) {
            for (int i = 0; i < 4; ++i)
                app->press(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), tile(kLogout));
            app->press(Qt::Key_Return);
            QVERIFY(app->find(QStringLiteral("modalStandard")));
            QCOMPARE(QApplication::focusWidget(), app->find(QStringLiteral("cancel")));
            app->press(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), app->find(QStringLiteral("confirm")));
            app->press(Qt::Key_Return);
        } else {
            app->click(tile(kLogout));
            app->click(app->find(QStringLiteral("confirm")));
        }
        QVERIFY(app->waitForRoute(QStringLiteral("/login_screen")));
        QCOMPARE(app->shell()->routeNames(),
                 (QStringList{QStringLiteral("/custom_splash_screen"), QStringLiteral("/home_screen"),
                              QStringLiteral("/login_screen")}));
        QVERIFY(!app->isSignedIn());
        QVERIFY(!app->container().read(currentUserProvider));
        QVERIFY(!hasSessionToken());
    }

    // Enter held on the sign-out entry asks, and only asks: its auto-repeat neither presses the
    // dialog's buttons nor reaches the menu behind it.
    void heldEnterOnSignOutOnlyAsks()
    {
        HomeScreen *home = openHome();
        QVERIFY2(home, qPrintable(app->failure()));
        for (int i = 0; i < 4; ++i)
            app->press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), tile(kLogout));
        app->hold(Qt::Key_Return, 1000ms);
        QVERIFY(app->find(QStringLiteral("modalStandard")));
        QCOMPARE(QApplication::focusWidget(), app->find(QStringLiteral("cancel")));
        app->settle();
        QVERIFY(app->find(QStringLiteral("modalStandard")));
        QVERIFY(app->isSignedIn());
        QCOMPARE(app->currentRoute(), QString()); // the dialog is on top
    }

    // The authentication service does not sign out (its bridge cannot be reached): the screen
    // stays as it is, the member signed in; the menu keeps working.
    void failedSignOutLeavesTheScreen()
    {
        tk::Override unreachable = authenticationServiceProvider.overrideWith([](tk::Ref &ref) {
            auto nobody = std::make_shared<tk::BinaryMessenger>();
            auto auth = std::shared_ptr<tk::FirebaseAuth>(new tk::FirebaseAuth(*nobody),
                                                          [nobody](tk::FirebaseAuth *bridge) { delete bridge; });
            return std::make_shared<AuthService>(ref.watch(httpServiceProvider), ref.watch(sessionProvider),
                                                 ref.watch(currentUserProvider.notifier()), auth);
        });
        app->addOverride(unreachable);
        HomeScreen *home = openHome();
        QVERIFY2(home, qPrintable(app->failure()));
        QVERIFY(awaitTask(tk::SecureStorage(app->engine().messenger()).write(kSessionToken, QStringLiteral("x"))).ok());
        app->click(tile(kLogout));
        app->click(app->find(QStringLiteral("confirm")));
        app->settle();
        QCOMPARE(app->currentRoute(), QStringLiteral("/home_screen"));
        QCOMPARE(app->shell()->routeCount(), 2);
        QVERIFY(app->isSignedIn());
        QVERIFY(hasSessionToken());
        QVERIFY(app->container().read(currentUserProvider));
        QCOMPARE(child<CustomText>(home, QStringLiteral("profileName"))->text(), QStringLiteral("Giulia Rossi"));
        QCOMPARE(app->messages(), QStringList());
        // Another try opens the dialog again.
        app->click(tile(kLogout));
        QVERIFY(app->find(QStringLiteral("modalStandard")));
    }

    // With the current user cleared the side bar shows the glyph, no badge and no name, and the
    // ring keeps the last member's colour, also on a home screen built afterwards.
    void clearedUserKeepsTheLastRing()
    {
        HomeScreen *home = openHome(Staff::complete, std::nullopt, tk::ThemeMode::Dark);
        QVERIFY2(home, qPrintable(app->failure()));
        awaitTask(app->container().read(currentUserProvider.notifier())->destroy());
        QTRY_VERIFY(qobject_cast<IconGlyph *>(home->avatar()->content()));

        for (int visit = 0; visit < 2; ++visit) {
            ProfileAvatar *avatar = home->avatar();
            auto *glyph = qobject_cast<IconGlyph *>(avatar->content());
            QVERIFY(glyph);
            QCOMPARE(glyph->color(), ColorConstant::whiteA700());
            QVERIFY(!avatar->planBadge() && !avatar->crown() && !avatar->shield());
            QCOMPARE(child<CustomText>(home, QStringLiteral("profileName"))->text(), QString());
            QCOMPARE(avatar->look().ring, ColorConstant::goldQuorvin());
            QCOMPARE(ringOnScreen(avatar), ColorConstant::goldQuorvin());
            // A new home screen, still without a member.
            QVERIFY(app->open(QStringLiteral("/login_screen")) && app->open(QStringLiteral("/home_screen")));
            home = qobject_cast<HomeScreen *>(app->shell()->currentWidget());
            QVERIFY(home);
            app->settle();
        }
    }

    // The side bar follows the theme mode while it is shown.
    void followsTheThemeMode()
    {
        HomeScreen *home = openHome();
        QVERIFY2(home, qPrintable(app->failure()));
        QCOMPARE(tile(kReport)->glyphColor(), ColorConstant::greyQuorvin());
        app->container().read(themeModeProvider.notifier())->setState(tk::ThemeMode::Dark);
        app->settle();
        QCOMPARE(app->render().pixelColor(3, 3), ColorConstant::blackLightQuorvin());
        QCOMPARE(tile(kReport)->glyphColor(), ColorConstant::whiteA700());
        QCOMPARE(tile(kEvents)->glyphColor(), ColorConstant::goldQuorvin());
        QCOMPARE(child<CustomText>(home, QStringLiteral("profileName"))->effectiveStyle().color, ColorConstant::whiteA700());
    }

    // The foot of the side bar: the two pages of the web site (the Italian ones in every
    // language) and the version as the package information gives it.
    void linksAndVersion()
    {
        HomeScreen *home = openHome(Staff::complete, std::nullopt, tk::ThemeMode::Light, QStringLiteral("de"));
        QVERIFY2(home, qPrintable(app->failure()));
        const auto german = [](const QString &key) { return AppLocalization::translate(key, QStringLiteral("de")); };
        auto *terms = app->find<CustomLink>(HomeScreen::kTermsKey);
        auto *find = app->find<CustomLink>(HomeScreen::kFindKey);
        QVERIFY(terms && find);
        QCOMPARE(terms->text(), german(HomeScreen::kTermsKey));
        QCOMPARE(find->text(), german(HomeScreen::kFindKey));
        QCOMPARE(tile(kReport)->text(), german(kReport));

        const QString site = QString::fromLatin1(build_settings::kWebHost);
        app->click(terms);
        app->click(find);
        QCOMPARE(app->openedUrls(), (QList<QUrl>{QUrl(site + "/it/terms"), QUrl(site + "/it/find")}));
        QCOMPARE(app->currentRoute(), QStringLiteral("/home_screen"));

        auto *version = child<CustomText>(home, QStringLiteral("appVersion"));
        QTRY_COMPARE(version->text(), QString::fromLatin1(build_settings::kVersion));
        QVERIFY(app->find(HomeScreen::kVersionLogo));

        // A language switch looks the texts up again.
        app->shell()->setLocale(tk::Locale(QStringLiteral("it")));
        QCOMPARE(tile(kReport)->text(), AppLocalization::translate(kReport, QStringLiteral("it")));
        QCOMPARE(terms->text(), AppLocalization::translate(HomeScreen::kTermsKey, QStringLiteral("it")));
    }

    // A label longer than its tile's line goes on to a second line instead of being cut.
    void longLabelsTakeTwoLines_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("lines");
        QTest::newRow("en: Report to Staff") << QStringLiteral("en") << 1;
        QTest::newRow("de: An das Team melden") << QStringLiteral("de") << 2;
        QTest::newRow("ru: Сообщить персоналу") << QStringLiteral("ru") << 2;
    }
    void longLabelsTakeTwoLines()
    {
        QFETCH(QString, language);
        QFETCH(int, lines);
        HomeScreen *home = openHome(Staff::complete, std::nullopt, tk::ThemeMode::Light, language);
        QVERIFY2(home, qPrintable(app->failure()));
        const CustomText *label = tile(kReport)->label();
        QCOMPARE(label->text(), AppLocalization::translate(kReport, language));
        const double advance = QFontMetricsF(label->font()).horizontalAdvance(label->text());
        QCOMPARE(advance > label->width(), lines == 2);

        // Bands of rows with ink in the label's box, top to bottom.
        const QImage picture = app->render();
        const QRect box(label->mapTo(&app->window(), QPoint(0, 0)), label->size());
        const QColor ground = ColorConstant::selectGoldQuorvin();
        int bands = 0;
        bool inked = false;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            bool row = false;
            for (int x = box.left(); x <= box.right() && !row; ++x) {
                const QColor c = picture.pixelColor(x, y);
                row = qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) + qAbs(c.blue() - ground.blue()) > 96;
            }
            if (row && !inked)
                ++bands;
            inked = row;
        }
        QCOMPARE(bands, lines);
        // Both lines stay within the tile.
        QVERIFY(QRect(QPoint(0, 0), tile(kReport)->size()).contains(QRect(label->pos(), label->size())));
    }

    // The picture: the 250 side bar in the theme's colour with its parts where the design puts
    // them, the gold divider, the page view beside it; once drawn, nothing is scheduled or drawn again.
    void pictureOfTheShell_data()
    {
        QTest::addColumn<tk::ThemeMode>("mode");
        QTest::addColumn<QColor>("sideBar");
        QTest::addColumn<QColor>("glyph");
        QTest::newRow("light") << tk::ThemeMode::Light << QColor(ColorConstant::selectGoldQuorvin())
                               << QColor(ColorConstant::greyQuorvin());
        QTest::newRow("dark") << tk::ThemeMode::Dark << QColor(ColorConstant::blackLightQuorvin())
                              << QColor(ColorConstant::whiteA700());
    }
    void pictureOfTheShell()
    {
        QFETCH(tk::ThemeMode, mode);
        QFETCH(QColor, sideBar);
        QFETCH(QColor, glyph);
        HomeScreen *home = openHome(Staff::complete, std::nullopt, mode);
        QVERIFY2(home, qPrintable(app->failure()));
        QTRY_VERIFY(!child<CustomText>(home, QStringLiteral("appVersion"))->text().isEmpty());
        app->settle();
        const auto boxOf = [&](const QWidget *widget) { return QRect(widget->mapTo(home, QPoint(0, 0)), widget->size()); };

        const QRect avatar = boxOf(home->avatar());
        QCOMPARE(avatar, QRect(8 + (234 - 160) / 2, 8 + 32, 160, 100));
        const QRect name = boxOf(child(home, QStringLiteral("profileName")));
        QCOMPARE(name.top(), avatar.bottom() + 1 + 16);
        const QRect first = boxOf(tile(kEvents));
        QCOMPARE(first.top(), name.bottom() + 1 + 32);
        QCOMPARE(first.left(), 8);
        QCOMPARE(first.width(), 234);
        const QRect last = boxOf(tile(kLogout));
        QVERIFY(last.bottom() < first.top() + 360);
        const QRect terms = boxOf(child(home, HomeScreen::kTermsKey));
        const QRect find = boxOf(child(home, HomeScreen::kFindKey));
        const QRect logo = boxOf(child(home, HomeScreen::kVersionLogo));
        QCOMPARE(find.top(), terms.bottom() + 1 + 18);
        QCOMPARE(logo.top(), find.bottom() + 1 + 18);
        QCOMPARE(logo.size(), QSize(30, 30));
        QCOMPARE(logo.bottom(), 720 - 8 - 1);
        const QRect version = boxOf(child(home, QStringLiteral("appVersion")));
        QCOMPARE(version.left(), logo.right() + 1 + 4);
        QVERIFY(qAbs(QRectF(version).center().y() - QRectF(logo).center().y()) <= 0.5);
        QVERIFY(qAbs(QRectF(terms).center().x() - 125) <= 0.5);
        QCOMPARE(boxOf(home->pageController()), QRect(251, 0, 1280 - 251, 720));

        const QImage picture = app->render();
        QCOMPARE(picture.pixelColor(3, 3), sideBar);
        QCOMPARE(picture.pixelColor(249, 700), sideBar);
        QCOMPARE(picture.pixelColor(250, 360), ColorConstant::goldQuorvin());
        // The glyph of the page in view is gold; the others take the theme's icon colour.
        const auto glyphHas = [&](const QString &entry, const QColor &colour) {
            const QRect box = MenuTile::glyphBox(MenuTile::kHeight).translated(boxOf(tile(entry)).topLeft());
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (picture.pixelColor(x, y) == colour)
                        return true;
            return false;
        };
        QVERIFY(glyphHas(kEvents, ColorConstant::goldQuorvin()));
        QVERIFY(!glyphHas(kEvents, glyph));
        for (const QString &entry : {kSettings, kReport, kLogout}) {
            QVERIFY2(glyphHas(entry, glyph), qPrintable(entry));
            QVERIFY(!glyphHas(entry, ColorConstant::goldQuorvin()));
        }

        // At rest: no timer, and ten seconds without a paint.
        QCOMPARE(app->clock()->pendingTimers(), 0);
        int paints = 0;
        struct Counter : QObject {
            int *count;
            QWidget *root;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && watched->isWidgetType()
                    && (watched == root || root->isAncestorOf(static_cast<QWidget *>(watched))))
                    ++*count;
                return false;
            }
        } counter;
        counter.count = &paints;
        counter.root = &app->window();
        qApp->installEventFilter(&counter);
        app->advance(10s);
        qApp->removeEventFilter(&counter);
        QCOMPARE(paints, 0);
        QCOMPARE(app->clock()->pendingTimers(), 0);
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
