/*
 * Builds the upgrade notice as one vertically centred column of logo, text and button at the
 * window's fixed size. The texts are set in rebuild(). The logo follows the theme through _build()
 * under the watch scope. The button opens the download page, built from the web host and a fixed
 * path.
 */
#include "features/upgrader/upgrader_screen.h"

#include "app_routes.h"
#include "core/providers/screen_watch.h"
#include "core/utils/web_page.h"
#include "theme/app_theme.h"
#include "utils/color_constant.h"
#include "utils/size_utils.h"
#include "widget/asset_image.h"
#include "widget/custom_button.h"
#include "widget/custom_text.h"
#include "widget/kit_context.h"

#include <build_settings.h>

#include <tk/views/layout.h>

namespace {

constexpr QSizeF kLogoBox{160, 160};
constexpr int kGapBelowLogo = 50;

} // namespace

// The page is the host followed directly by the path, so a host H gives H/it/download.
UpgraderScreen::UpgraderScreen(QWidget *parent)
    : QWidget(parent), _downloadPage(QString::fromLatin1(build_settings::kWebHost) + kDownloadPath),
      _logo(new AssetImage(kLogo, kLogoBox)), _text(new CustomText({}, Qt::AlignCenter)),
      _button(new CustomButton([this] { _openDownloadPage(); }, std::nullopt, {}, false, ColorConstant::goldQuorvin()))
{
    setObjectName(AppRoutesOfficial::upgraderScreen);
    _button->setObjectName(kButtonKey);
    // A box of the window's size holding one column, centred vertically.
    setFixedSize(::size().toSize());
    setLayout(tk::column({
        tk::stretch(),
        tk::centered(_logo),
        tk::gap(kGapBelowLogo),
        _text,
        tk::centered(_button),
        tk::stretch(),
    }));
    rebuild();
    watchScreen(this, _scope, [this] { _build(); });
}

UpgraderScreen::~UpgraderScreen() = default;

void UpgraderScreen::_build()
{
    _logo->setAsset(watchThemeRoles(_scope.get(), this).logoIcon);
}

void UpgraderScreen::rebuild()
{
    _text->setText(kit::translate(this, kTextKey));
    // The button's label is shown in upper case.
    _button->setText(kit::translate(this, kButtonKey).toUpper());
}

void UpgraderScreen::showEvent(QShowEvent *event)
{
    // Focus is set on every show, so the button has it again whenever the screen is shown anew.
    QWidget::showEvent(event);
    // The one thing to do here: Enter presses it.
    _button->setFocus(Qt::OtherFocusReason);
}

void UpgraderScreen::_openDownloadPage()
{
    launchWebPage(_downloadPage.toString());
}
