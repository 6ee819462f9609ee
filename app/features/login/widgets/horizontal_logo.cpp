/*
 * Lays out the heart and the word mark in a row centred between two stretches. Through the screen
 * watch, each run of _build picks the word mark's asset from the theme roles, while the heart's
 * asset stays fixed.
 */
#include "features/login/widgets/horizontal_logo.h"

#include "core/providers/screen_watch.h"
#include "theme/app_theme.h"
#include "widget/asset_image.h"

#include <tk/views/layout.h>

namespace {
constexpr QSizeF kImageBox{120, 120};
constexpr int kGap = 4;
} // namespace

HorizontalLogo::HorizontalLogo(QWidget *parent) : QWidget(parent), _wordMark(new AssetImage(kWordMark, kImageBox))
{
    setLayout(tk::row({
        tk::stretch(),
        tk::centered(new AssetImage(kHeart, kImageBox)),
        tk::gap(kGap),
        tk::centered(_wordMark),
        tk::stretch(),
    }));
    watchScreen(this, _scope, [this] { _build(); });
}

HorizontalLogo::~HorizontalLogo() = default;

void HorizontalLogo::_build()
{
    _wordMark->setAsset(watchThemeRoles(_scope.get(), this).wordMark);
}
