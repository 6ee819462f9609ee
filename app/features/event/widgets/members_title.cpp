/*
 * Shows the translated panel heading in centred text of a fixed width. _applyStyle follows the
 * theme, and rebuild rereads the kTextKey translation; the constructor runs both once.
 */
#include "features/event/widgets/members_title.h"

#include "widget/custom_text.h"
#include "widget/kit_context.h"

#include <tk/views/layout.h>

MembersTitle::MembersTitle(int width, QWidget *parent)
    : QWidget(parent), _text(new CustomText({}, Qt::AlignCenter, std::nullopt, TextOverflow::Ellipsis))
{
    _text->setObjectName(kTextKey);
    setFixedWidth(width);
    setLayout(tk::column({_text}));
    _applyStyle();
    kit::onThemeChanged(this, [this] { _applyStyle(); });
    rebuild();
}

void MembersTitle::rebuild()
{
    _text->setText(kit::translate(this, kTextKey));
}

void MembersTitle::_applyStyle()
{
    _text->setStyle(kit::theme(this).textTheme.titleMedium);
}
