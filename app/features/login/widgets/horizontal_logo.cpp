#include "features/login/widgets/horizontal_logo.h"

#include "core/providers/theme/theme_provider.h"
#include "widget/asset_image.h"
#include "widget/kit_context.h"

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
    if (tk::ProviderContainer *container = tk::ProviderScope::containerFor(this)) {
        _scope = std::make_unique<tk::WatchScope>(*container, [this] { _build(); });
        _scope->rebuild();
    } else {
        _build();
    }
}

HorizontalLogo::~HorizontalLogo() = default;

void HorizontalLogo::_build()
{
    const bool dark = _scope ? _scope->watch(themeModeProvider) == tk::ThemeMode::Dark : kit::isDark(this);
    _wordMark->setAsset(dark ? kWordMarkDark : kWordMark);
}
