/*
 * Lays out the settings page: a title, then a content box sized from the window height that holds
 * the language field, two theme cards side by side, and a banner with a PDF icon and a link. The
 * translated texts are set in rebuild(), while the check boxes and the icon colour follow the
 * dark-mode state through _build(), which is tied to the watch scope. Ticking either box calls
 * changeTheme, which sets the theme-mode state and stores the choice. The link opens a page built
 * from the build's web host and the locale's language.
 */
#include "features/settings/views/settings_screen.h"

#include "core/providers/screen_watch.h"
#include "core/providers/theme/theme_provider.h"
#include "core/services/storage/detached_writes.h"
#include "core/services/storage/storage_service_provider.h"
#include "core/utils/web_page.h"
#include "features/settings/widgets/select_language.h"
#include "theme/app_theme.h"
#include "utils/color_constant.h"
#include "utils/size_utils.h"
#include "widget/asset_image.h"
#include "widget/custom_checkbox.h"
#include "widget/custom_icon.h"
#include "widget/custom_link.h"
#include "widget/custom_text.h"
#include "widget/kit_context.h"

#include <build_settings.h>

#include <tk/shell/shell.h>
#include <tk/views/layout.h>

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPageMargin = 30;
// The content below the title is as high as the window less this.
constexpr int kContentHeightLess = 95;
constexpr int kSectionGap = 44;
constexpr int kThemeRowWidth = 550;
constexpr int kTileSide = 100;
constexpr double kTileRadius = 22;
constexpr double kTileBorder = 1;
constexpr double kLogoInset = 8;
constexpr int kCardGap = 8;
constexpr int kCheckboxSlot = 20;
// The box's tap area reaches beyond the slot the design gives it, as far on every side.
constexpr int kCheckboxOverhang = (CustomCheckbox::kTapArea - kCheckboxSlot) / 2;
constexpr int kBannerTextWidth = 500;
constexpr int kGapAboveLink = 22;
constexpr double kPdfIconSize = 23;
constexpr int kGapAroundLink = 16;
const QString kQrSheetPath = QStringLiteral("/download-qr");

// The tile of a theme card: its page colour with a thin border, the logo fitted inside.
class ThemeTile : public QWidget {
public:
    ThemeTile(QColor fill, QColor border, const QString &logo) : m_fill(std::move(fill)), m_border(std::move(border))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(kTileSide, kTileSide);
        // The logo fits the tile less the inset on each side: 100 - 2 * 8 = 84 pixels square.
        const double room = kTileSide - 2 * kLogoInset;
        setLayout(tk::center(new AssetImage(logo, {room, room})));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The path is inset by half the border so the stroke, centred on the path, stays inside
        // the widget; the radius shrinks by the same half, so the outer edge keeps the 22-pixel
        // corner (21.5 + 0.5).
        const double half = kTileBorder / 2;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kTileRadius - half, kTileRadius - half);
        painter.fillPath(path, m_fill);
        painter.strokePath(path, QPen(m_border, kTileBorder));
    }

private:
    QColor m_fill;
    QColor m_border;
};

// A theme card: the tile, its caption and the check box under it.
QWidget *themeCard(ThemeTile *tile, CustomText *caption, CustomCheckbox *box)
{
    auto *card = new QWidget;
    // The gap above the box is shortened by the overhang, so the box's visible edge still sits
    // kCardGap below the caption.
    card->setLayout(tk::column({
        tk::centered(tile),
        tk::gap(kCardGap),
        tk::centered(caption),
        tk::gap(kCardGap - kCheckboxOverhang),
        tk::centered(box),
    }));
    return card;
}

} // namespace

// Both boxes ignore the value they are handed and call changeTheme with 1 or 2; the ticks
// themselves are set by _build from the dark-mode state, so it decides which box shows as ticked.
SettingsScreen::SettingsScreen(QWidget *parent)
    : QWidget(parent), _title(new CustomText({}, Qt::AlignCenter)),
      _lightCaption(new CustomText({}, Qt::AlignCenter)), _darkCaption(new CustomText({}, Qt::AlignCenter)),
      _lightBox(new CustomCheckbox(false, [this](bool) { changeTheme(1); })),
      _darkBox(new CustomCheckbox(false, [this](bool) { changeTheme(2); })),
      _bannerText(new CustomText({}, Qt::AlignLeading)),
      _pdfIcon(new CustomIcon(kPdfIcon, kPdfIconSize, ColorConstant::greyQuorvin())),
      _bannerLink(new CustomLink([this] { _openQrSheet(); }, {}))
{
    setObjectName(kName);
    const tk::Shell *shell = tk::Shell::of(this);
    // Only the first two characters of the locale's text are kept; with no shell the code is
    // empty, and the language field then shows the first option, English.
    _languageCode = shell ? shell->locale().toString().left(2) : QString();
    _language = new SelectLanguage(_languageCode);
    _lightBox->setObjectName(kLightKey);
    _darkBox->setObjectName(kDarkKey);
    _bannerText->setObjectName(kBannerTextKey);
    _pdfIcon->setObjectName(kPdfIcon);
    _bannerLink->setObjectName(kBannerLinkKey);
    _title->setStyle(kit::theme(this).textTheme.titleMedium);
    kit::onThemeChanged(_title, [this] { _title->setStyle(kit::theme(this).textTheme.titleMedium); });
    _bannerText->setFixedWidth(kBannerTextWidth);

    auto *themes = new QWidget;
    themes->setFixedWidth(kThemeRowWidth);
    themes->setLayout(tk::row({
        tk::stretch(),
        themeCard(new ThemeTile(ColorConstant::whiteA700(), Qt::black, kLogo), _lightCaption, _lightBox),
        tk::stretch(),
        themeCard(new ThemeTile(CustomTheme::darkTheme().scaffoldBackgroundColor, ColorConstant::whiteA700(), kLogo),
                  _darkCaption, _darkBox),
        tk::stretch(),
    }));

    auto *content = new QWidget;
    // The content box is the window height less 95, so a window 800 high gives 705.
    content->setFixedHeight(int(::size().height()) - kContentHeightLess);
    // The gap above the banner text is shortened by the check boxes' overhang, as in the cards.
    content->setLayout(tk::column({
        tk::gap(kSectionGap),
        tk::centered(_language),
        tk::gap(kSectionGap),
        tk::centered(themes),
        tk::gap(kSectionGap - kCheckboxOverhang),
        tk::centered(_bannerText),
        tk::gap(kGapAboveLink),
        tk::centered(tk::row({_pdfIcon, tk::gap(kGapAroundLink), _bannerLink, tk::gap(kGapAroundLink)})),
        tk::stretch(),
    }));

    QVBoxLayout *page = tk::column({tk::centered(_title), content, tk::stretch()});
    page->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    setLayout(page);
    // Tab goes from the language field through the light and dark boxes to the link.
    setTabOrder(_language, _lightBox);
    setTabOrder(_lightBox, _darkBox);
    setTabOrder(_darkBox, _bannerLink);

    // rebuild sets the translated texts first; watchScreen then ties _build to _scope, and _build
    // reads the dark mode through that scope.
    rebuild();
    watchScreen(this, _scope, [this] { _build(); });
}

SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::_build()
{
    // The light box is ticked exactly when dark mode is off, and the PDF icon takes the light
    // colour on the dark theme.
    const bool dark = watchDarkMode(_scope.get(), this);
    _lightBox->setValue(!dark);
    _darkBox->setValue(dark);
    _pdfIcon->setColor(dark ? ColorConstant::whiteA700() : ColorConstant::greyQuorvin());
}

void SettingsScreen::rebuild()
{
    _title->setText(kit::translate(this, kTitleKey));
    _lightCaption->setText(kit::translate(this, kLightKey));
    _darkCaption->setText(kit::translate(this, kDarkKey));
    _bannerText->setText(kit::translate(this, kBannerTextKey));
    _bannerLink->setText(kit::translate(this, kBannerLinkKey));
}

void SettingsScreen::changeTheme(int value)
{
    // The watch scope's container is used once it exists; otherwise one is looked up from the
    // widget tree, and with neither the call neither sets nor stores anything.
    tk::ProviderContainer *container = _scope ? &_scope->container() : tk::ProviderScope::containerFor(this);
    if (!container)
        return;
    // The store is read before the theme state changes and is moved into the background write
    // afterwards.
    std::shared_ptr<StorageService> storage = container->read(storageServiceProvider);
    // Any value other than 1 or 2, such as 0, takes the platform's theme from _getSystemTheme, and
    // the value itself is still stored, so 0 is saved as "0".
    const tk::ThemeMode mode = value == 1 ? tk::ThemeMode::Light
        : value == 2                      ? tk::ThemeMode::Dark
                                          : _getSystemTheme();
    container->read(themeModeProvider.notifier())->setState(mode);
    storeDetached(std::move(storage), kThemeKey, QString::number(value).toStdString());
}

QUrl SettingsScreen::qrSheetPage() const
{
    const tk::Shell *shell = tk::Shell::of(this);
    // Unlike languageCode(), this reads the locale at call time and lower-cases it: a host H with
    // the locale en_US gives H/en/download-qr.
    const QString language = shell ? shell->locale().toString().left(2).toLower() : QString();
    return QUrl(QString::fromLatin1(build_settings::kWebHost) + QLatin1Char('/') + language + kQrSheetPath);
}

void SettingsScreen::_openQrSheet()
{
    launchWebPage(qrSheetPage().toString());
}
