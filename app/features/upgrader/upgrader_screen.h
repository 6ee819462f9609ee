#pragma once

#include <tk/shell/rebuildable.h>
#include <tk/state.h>

#include <QUrl>
#include <QWidget>

#include <memory>

class AssetImage;
class CustomButton;
class CustomText;

// Tells the staff member that this version may no longer be used: the logo of the theme, the
// notice and one button that opens the download page in the browser (the same page in every
// language). It offers no way to any other screen.
class UpgraderScreen : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kTextKey = QStringLiteral("update-version.text");
    static inline const QString kButtonKey = QStringLiteral("add-event.link-update");
    static inline const QString kDownloadPath = QStringLiteral("/it/download");
    static inline const QString kLogo = QStringLiteral("assets/svg/logo-icon.svg");
    static inline const QString kLogoDark = QStringLiteral("assets/svg/logo-icon-white.svg");

    explicit UpgraderScreen(QWidget *parent = nullptr);
    ~UpgraderScreen() override;

    QUrl downloadPage() const { return _downloadPage; }
    void rebuild() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _build();
    void _openDownloadPage();

    QUrl _downloadPage;
    AssetImage *_logo;
    CustomText *_text;
    CustomButton *_button;
    std::unique_ptr<tk::WatchScope> _scope;
};
