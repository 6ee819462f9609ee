/*
 * Builds the loading screen's content: a beating logo above a line of white text. Stretches above
 * and below centre them vertically, and the background is see-through so the caller's backdrop
 * shows.
 */
#include "widget/custom_loading_overlay.h"

#include "widget/asset_image.h"
#include "widget/custom_text.h"
#include "widget/kit_context.h"

#include <tk/views/heart_beat.h>
#include <tk/views/layout.h>

namespace {
constexpr QSizeF kLogoBounds(1280, 180);
constexpr int kGapBelowLogo = 22;
} // namespace

CustomLoadingOverlay::CustomLoadingOverlay(QWidget *parent)
    : QWidget(parent), m_logo(new AssetImage(kLogo, kLogoBounds))
{
    setAttribute(Qt::WA_TranslucentBackground);
    tk::TextStyle style = kit::theme(this).textTheme.bodyMedium;
    style.color = Qt::white;
    style.fontSize = 15;
    m_text = new CustomText(kit::translate(this, kTextKey), Qt::AlignCenter, style);
    setLayout(tk::column({
        tk::stretch(),
        tk::centered(tk::beating(m_logo)),
        tk::gap(kGapBelowLogo),
        m_text,
        tk::stretch(),
    }));
}

QString CustomLoadingOverlay::text() const
{
    return m_text->text();
}

void CustomLoadingOverlay::rebuild()
{
    // Looks the key up again, so that a translation changed since construction shows.
    m_text->setText(kit::translate(this, kTextKey));
}
