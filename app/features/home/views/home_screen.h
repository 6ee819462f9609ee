#pragma once

#include <tk/shell/rebuildable.h>
#include <tk/state.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QList>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class AssetImage;
class CustomLink;
class CustomText;
class MenuTile;
class ProfileAvatar;
class RoleFill;

namespace tk {
class PageView;
}

// The application's version as its package information gives it, unchanged; none when it
// cannot be read.
QCoro::Task<std::optional<QString>> getAppVersion();

// The frame of the signed-in console: a side bar on the left (the member's avatar with its badge,
// the name, the menu, two links to the web site and the version), a vertical divider, and the
// page view with the events, report and settings pages, which the menu switches. The last menu
// entry signs out after a confirmation.
class HomeScreen : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    // The pages in their fixed order; the menu addresses them by these indices.
    enum Page { kEventsPage = 0, kReportPage = 1, kSettingsPage = 2, kPageCount = 3 };

    static inline const QString kTermsPath = QStringLiteral("/it/terms");
    static inline const QString kFindPath = QStringLiteral("/it/find");
    static inline const QString kTermsKey = QStringLiteral("sign-up.link-terms");
    static inline const QString kFindKey = QStringLiteral("box-event-see-all");
    static inline const QString kLogoutKey = QStringLiteral("menu-bars.logout");
    static inline const QString kVersionLogo = QStringLiteral("assets/svg/logo_share_QV_red.svg");

    explicit HomeScreen(QWidget *parent = nullptr);
    ~HomeScreen() override;

    // The page in view.
    int selectedPage() const { return _selectedPage; }
    tk::PageView *pageController() const { return _pageController; }
    ProfileAvatar *avatar() const { return _avatar; }
    // The menu entries, top to bottom.
    const QList<MenuTile *> &menu() const { return _menu; }
    QUrl termsPage() const;
    QUrl findPage() const;

    void rebuild() override;

private:
    void _build();
    void _showPage(int index);
    void _pageChanged(int index);
    void _highlightSelected();
    QCoro::Task<> _signOut();
    QCoro::Task<> _readVersion();

    int _selectedPage = kEventsPage;
    RoleFill *_sideBar;
    ProfileAvatar *_avatar;
    CustomText *_name;
    QList<MenuTile *> _menu;
    CustomLink *_terms;
    CustomLink *_find;
    AssetImage *_versionLogo;
    CustomText *_version;
    tk::PageView *_pageController;
    bool _signingOut = false;
    std::unique_ptr<tk::WatchScope> _scope;
};
