/*
 * Builds the home screen: a fixed-width side bar with the member's avatar, name, menu, two web
 * links and the app version, beside a page view that builds the events, report and settings pages
 * as needed. Menu tiles either jump the page view or start the sign-out, and the view's
 * currentPageChanged feeds _selectedPage back into the highlight. _build reruns whenever the
 * watched theme or current user changes and restyles the avatar, name and tiles, while rebuild
 * sets the translated texts. Sign-out and the version read are coroutines that check the screen
 * still exists after each wait.
 */
#include "features/home/views/home_screen.h"

#include "app_routes.h"
#include "core/models/current_user_model.h"
#include "core/providers/auth/current_user_provider.h"
#include "core/providers/screen_watch.h"
#include "core/services/auth/auth_service.h"
#include "core/utils/web_page.h"
#include "core/widgets/custom_snackbar.h"
#include "core/widgets/modal_standard.h"
#include "default_values/plans_list.h"
#include "features/events/events_screen.h"
#include "features/home/widgets/menu_tile.h"
#include "features/home/widgets/profile_avatar.h"
#include "features/report/views/report_staff_screen.h"
#include "features/settings/views/settings_screen.h"
#include "theme/app_theme.h"
#include "utils/color_constant.h"
#include "utils/size_utils.h"
#include "widget/asset_image.h"
#include "widget/custom_link.h"
#include "widget/custom_text.h"
#include "widget/custom_vertical_divider.h"
#include "widget/kit_context.h"
#include "widget/role_fill.h"

#include <build_settings.h>

#include <tk/engine.h>
#include <tk/platform/package_info.h>
#include <tk/shell/shell.h>
#include <tk/views/layout.h>
#include <tk/views/page_view.h>

#include <QPainter>

namespace {

const QString kTryAgainKey = QStringLiteral("info.error-try-again.text");

// The events page subtracts the same 250 from the window width when it sizes its content area.
constexpr int kSideBarWidth = 250;
constexpr int kSideBarPadding = 8;
constexpr int kGapAboveAvatar = 32;
constexpr int kGapAboveName = 16;
constexpr int kGapAboveMenu = 32;
constexpr int kGapBetweenLinks = 18;
constexpr int kGapAboveVersion = 18;
constexpr QSizeF kVersionLogoBox{30, 30};
constexpr int kGapAfterVersionLogo = 4;

// The menu, top to bottom. Its order (events, settings, report) is not the pages' order.
struct MenuEntry {
    QString key;
    char32_t glyph;
    double glyphSize;
    std::optional<int> page; // none: sign out
};
const QList<MenuEntry> &menuEntries()
{
    // Row order here is tile order: _menu is filled in this order, and rebuild and
    // _highlightSelected pair tile i with entry i.
    static const QList<MenuEntry> entries{
        {QStringLiteral("general.events"), 0xF0C0, 22, HomeScreen::kEventsPage},
        {QStringLiteral("settings.title"), 0xF013, 23, HomeScreen::kSettingsPage},
        {QStringLiteral("menu-bars.report"), 0xF024, 23, HomeScreen::kReportPage},
        {HomeScreen::kLogoutKey, 0xF2F5, 23, std::nullopt},
    };
    return entries;
}

// index → a new page for the page view, which takes it over.
QWidget *buildPage(int index)
{
    switch (index) {
    case HomeScreen::kEventsPage: return new EventsScreen;
    case HomeScreen::kReportPage: return new ReportStaffScreen;
    case HomeScreen::kSettingsPage: return new SettingsScreen;
    }
    // Any index without a case yields null.
    return nullptr;
}

// The plan badge of the signed-in member, shared by every home screen for the rest of the run:
// the base plan's row until a build with a current user replaces it, and kept when the user is
// cleared.
struct PlanBadge {
    QString icon;
    double iconSize;
    QColor color;
};
PlanBadge &planBadge()
{
    // Built on the first call from plan row 0; the static outlives every home screen, so a later
    // one starts from the last user's badge.
    static PlanBadge badge = [] {
        const PremiumPlan &base = PlansList::plans().at(0);
        return PlanBadge{base.icon, base.iconSize, base.color};
    }();
    return badge;
}

int planRow(Subscription plan)
{
    // Maps the subscription to its row in PlansList::plans(); a value outside the three cases
    // falls back to row 0.
    switch (plan) {
    case Subscription::base: return 0;
    case Subscription::premium: return 1;
    case Subscription::business: return 2;
    }
    return 0;
}

// Name and surname joined by one blank; an absent part adds nothing.
QString nameLine(const std::optional<CurrentUser> &user)
{
    // No user (signed out, or no scope) gives an empty line.
    if (!user)
        return {};
    QStringList parts;
    if (user->name())
        parts << *user->name();
    if (user->surname())
        parts << *user->surname();
    return parts.join(QLatin1Char(' '));
}

// Plain string concatenation of the host from the build settings and the path, with no separator
// added between them.
QUrl webPage(const QString &path) { return QUrl(QString::fromLatin1(build_settings::kWebHost) + path); }

} // namespace

QCoro::Task<std::optional<QString>> getAppVersion()
{
    tk::Engine *engine = tk::Engine::current();
    // With no engine, or a failed platform call, there is no version; _readVersion then leaves the
    // label empty.
    if (!engine)
        co_return std::nullopt;
    const tk::PackageInfo packageInfo(engine->messenger());
    const tk::PlatformResult<tk::PackageInfoData> info = co_await packageInfo.fromPlatform();
    if (!info.ok())
        co_return std::nullopt;
    const QString version = info.value().version;
    co_return version;
}

HomeScreen::HomeScreen(QWidget *parent)
    : QWidget(parent), _sideBar(new RoleFill(&ThemeRoles::sidePanel)), _avatar(new ProfileAvatar),
      _name(new CustomText({}, Qt::AlignCenter, std::nullopt, TextOverflow::Ellipsis, 1)),
      _terms(new CustomLink([this] { launchWebPage(termsPage().toString()); }, {})),
      _find(new CustomLink([this] { launchWebPage(findPage().toString()); }, {})),
      _versionLogo(new AssetImage(kVersionLogo, kVersionLogoBox)), _version(new CustomText({})),
      _pageController(new tk::PageView)
{
    setObjectName(AppRoutesOfficial::homeScreen);
    _name->setObjectName(QStringLiteral("profileName"));
    _terms->setObjectName(kTermsKey);
    _find->setObjectName(kFindKey);
    _version->setObjectName(QStringLiteral("appVersion"));
    _pageController->setObjectName(QStringLiteral("pageController"));

    // The menu: a list half as high as the window.
    auto *menu = new QWidget;
    menu->setFixedHeight(int(::size().height() / 2));
    auto *entries = new QVBoxLayout(menu);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(0);
    // Each tile captures its own optional page by value; the entry without a page signs out.
    for (const MenuEntry &entry : menuEntries()) {
        auto *tile = new MenuTile(entry.glyph, entry.glyphSize);
        tile->setObjectName(entry.key);
        const std::optional<int> page = entry.page;
        connect(tile, &MenuTile::activated, this, [this, page] {
            if (page)
                _showPage(*page);
            else
                _signOut();
        });
        _menu << tile;
        entries->addWidget(tile);
    }
    // The stretch keeps the tiles at the top of the fixed-height menu.
    entries->addStretch(1);

    _sideBar->setObjectName(QStringLiteral("sideBar"));
    _sideBar->setFixedWidth(kSideBarWidth);
    QVBoxLayout *sideBar = tk::column({
        tk::gap(kGapAboveAvatar),
        tk::centered(_avatar),
        tk::gap(kGapAboveName),
        _name,
        tk::gap(kGapAboveMenu),
        menu,
        tk::stretch(),
        tk::centered(_terms),
        tk::gap(kGapBetweenLinks),
        tk::centered(_find),
        tk::gap(kGapAboveVersion),
        tk::centered(tk::row({_versionLogo, tk::gap(kGapAfterVersionLogo), tk::aligned(_version, Qt::AlignVCenter)})),
    });
    sideBar->setContentsMargins(kSideBarPadding, kSideBarPadding, kSideBarPadding, kSideBarPadding);
    _sideBar->setLayout(sideBar);

    // The view asks buildPage for pages by index, for indices below kPageCount.
    _pageController->setPageBuilder(buildPage);
    _pageController->setPageCount(kPageCount);
    // The highlight follows the page view rather than the pressed tile, so a page change from any
    // source updates the menu.
    connect(_pageController, &tk::PageView::currentPageChanged, this, &HomeScreen::_pageChanged);

    setLayout(tk::row({_sideBar, new CustomVerticalDivider, tk::expanded(_pageController)}));
    // Tab goes down the menu, then to the page in view.
    for (qsizetype i = 1; i < _menu.size(); ++i)
        setTabOrder(_menu[i - 1], _menu[i]);
    // _menu always has the four entries of menuEntries, so last() is the sign-out tile.
    setTabOrder(_menu.last(), _pageController);

    // Texts are set first; the highlight then marks the entry whose page equals the starting
    // _selectedPage.
    rebuild();
    _highlightSelected();
    // _build may run with a null _scope; it then watches no user.
    watchScreen(this, _scope, [this] { _build(); });
    _readVersion();
}

HomeScreen::~HomeScreen() = default;

QUrl HomeScreen::termsPage() const { return webPage(kTermsPath); }
QUrl HomeScreen::findPage() const { return webPage(kFindPath); }

void HomeScreen::_build()
{
    const ThemeRoles &roles = watchThemeRoles(_scope.get(), this);
    // Without a scope the screen shows as signed out.
    const std::optional<CurrentUser> user = _scope ? _scope->watch(currentUserProvider) : std::nullopt;
    const tk::ThemeData &theme = CustomTheme::of(roles.mode);
    const QColor iconColor = roles.icon;

    // The badge follows the member's plan; staff members and promoters wear gold.
    PlanBadge &badge = planBadge();
    // With no user the badge keeps its previous value, so the ring keeps the last plan's colour
    // after a sign-out.
    if (user) {
        const PremiumPlan &plan = PlansList::plans().at(planRow(user->currentSubscription()));
        badge = {plan.icon, plan.iconSize, plan.color};
        // Staff and promoters override only the colour; the plan's icon and size stay.
        if (user->isPromoter() || user->isStaff())
            badge.color = ColorConstant::goldQuorvin();
    }
    ProfileAvatar::Look look;
    look.ring = badge.color;
    look.glyphColor = iconColor;
    if (user && user->profilePicture())
        look.pictureUrl = user->profilePicture()->originalUrl();
    // Staff and promoters show a crown or shield instead of the plan badge.
    if (user && !user->isStaff() && !user->isPromoter())
        look.planBadge = PremiumPlan{badge.color, badge.icon, badge.iconSize};
    look.crown = user && user->isStaff();
    look.shield = user && user->isPromoter();
    _avatar->setLook(look);

    _name->setStyle(theme.textTheme.titleMedium);
    _name->setText(nameLine(user));
    tk::TextStyle label = theme.textTheme.bodyLarge;
    // A body style without a colour takes the theme's icon colour, matching the glyphs.
    if (!label.color.isValid())
        label.color = iconColor;
    for (MenuTile *tile : std::as_const(_menu))
        tile->setColors(iconColor, label);
}

void HomeScreen::rebuild()
{
    // Relies on _menu and menuEntries sharing one order and length.
    for (int i = 0; i < _menu.size(); ++i)
        _menu[i]->setText(kit::translate(this, menuEntries().at(i).key));
    _terms->setText(kit::translate(this, kTermsKey));
    _find->setText(kit::translate(this, kFindKey));
}

void HomeScreen::_showPage(int index)
{
    // _selectedPage changes only when the view emits currentPageChanged, not here.
    _pageController->jumpToPage(index);
}

void HomeScreen::_pageChanged(int index)
{
    _selectedPage = index;
    _highlightSelected();
}

void HomeScreen::_highlightSelected()
{
    // The sign-out entry has no page, so its empty optional never equals a page index and it is
    // never highlighted.
    for (int i = 0; i < _menu.size(); ++i)
        _menu[i]->setHighlighted(menuEntries().at(i).page == _selectedPage);
}

QCoro::Task<> HomeScreen::_signOut()
{
    // A second activation while a sign-out is in progress is ignored.
    if (_signingOut)
        co_return;
    QPointer self(this);
    _signingOut = true;
    // The dialog waits; the screen may be destroyed meanwhile, which self reveals.
    const std::optional<bool> answer = co_await ModalStandard().modalConfirmLogout(this);
    if (!self)
        co_return;
    tk::ProviderContainer *container = tk::ProviderScope::containerFor(this);
    // Anything but an explicit yes, or no provider container, ends the attempt and allows a new
    // one.
    if (answer != true || !container) {
        _signingOut = false;
        co_return;
    }
    // The sign-out may wait for the event's pause (up to the back end's time-out): the entry shows
    // that it is at work meanwhile.
    MenuTile *const logout = _menu.last();
    logout->setLoading(true);
    const std::shared_ptr<AuthService> auth = container->read(authenticationServiceProvider);
    SignOutReport report;
    // A throwing logout leaves the member signed in: the tile stops loading and the guard is
    // cleared, if the screen still exists.
    try {
        report = co_await auth->logout();
    } catch (...) {
        // Still signed in: the screen stays as it is.
        if (self) {
            logout->setLoading(false);
            self->_signingOut = false;
        }
        co_return;
    }
    // The screen may be gone by the time logout returns.
    if (!self)
        co_return;
    logout->setLoading(false);
    _signingOut = false;
    // The login screen is pushed whether or not the event was left online.
    if (tk::Shell *shell = tk::Shell::of(this))
        shell->pushNamed(AppRoutesOfficial::loginScreen);
    // The event stays online on the back end: its screen offers the pause after the next sign-in.
    if (report.eventLeftOnline)
        CustomSnackBar::showError(this, kit::translate(this, kTryAgainKey));
}

QCoro::Task<> HomeScreen::_readVersion()
{
    QPointer self(this);
    const std::optional<QString> version = co_await getAppVersion();
    // After the wait the screen may be gone; a missing version leaves the label as it was.
    if (!self || !version)
        co_return;
    _version->setText(*version);
}
