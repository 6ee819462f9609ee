#pragma once

#include <tk/shell/rebuildable.h>
#include <tk/state.h>

#include <QUrl>
#include <QWidget>

#include <memory>

class AssetImage;
class CustomCheckbox;
class CustomIcon;
class CustomLink;
class CustomText;
class SelectLanguage;

// The settings page of the home screen: the language field, the light and the dark theme cards,
// and the link to the page that serves the QR-code sheet of the members' app. The theme applies
// at once and is stored for the next start; so is the language (see SelectLanguage).
class SettingsScreen : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kName = QStringLiteral("settingsScreen");
    static inline const QString kTitleKey = QStringLiteral("settings.title");
    static inline const QString kLightKey = QStringLiteral("app-desktop.checkbox-light");
    static inline const QString kDarkKey = QStringLiteral("app-desktop.checkbox-dark");
    static inline const QString kBannerTextKey = QStringLiteral("banner-link-text");
    static inline const QString kBannerLinkKey = QStringLiteral("banner-link-title");
    static inline const QString kPdfIcon = QStringLiteral("file-pdf-solid");
    static inline const QString kLogo = QStringLiteral("assets/svg/logo_share_QV_red.svg");
    static inline const QString kThemeKey = QStringLiteral("themeSelectionKey");

    explicit SettingsScreen(QWidget *parent = nullptr);
    ~SettingsScreen() override;

    // The two-letter code of the language current when the page was made.
    QString languageCode() const { return _languageCode; }
    // 1 light, 2 dark, anything else the platform's theme; stored as its decimal text.
    void changeTheme(int value);
    // The QR-sheet page for the locale current now.
    QUrl qrSheetPage() const;
    void rebuild() override;

private:
    void _build();
    void _openQrSheet();

    QString _languageCode;
    CustomText *_title;
    SelectLanguage *_language;
    CustomText *_lightCaption;
    CustomText *_darkCaption;
    CustomCheckbox *_lightBox;
    CustomCheckbox *_darkBox;
    CustomText *_bannerText;
    CustomIcon *_pdfIcon;
    CustomLink *_bannerLink;
    std::unique_ptr<tk::WatchScope> _scope;
};
