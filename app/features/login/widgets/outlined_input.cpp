/*
 * Builds the shared login input box: a frameless QLineEdit laid out with 14 of inset on each side,
 * plus 10 after an optional leading widget. It is restyled from the theme on every theme change,
 * over a box this widget paints itself.
 */
#include "features/login/widgets/outlined_input.h"

#include "utils/color_constant.h"
#include "widget/field_border.h"
#include "widget/kit_context.h"
#include "widget/text_caret.h"

#include <tk/views/layout.h>

#include <QPainter>

namespace {
constexpr int kInset = 14;
constexpr int kLeadingGap = 10;
constexpr double kTextSize = 16;
} // namespace

OutlinedInput::OutlinedInput(QWidget *leading, QSize size, Hint hint, QWidget *parent)
    : QWidget(parent), _edit(new QLineEdit), _hint(hint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(size);
    _edit->setFrame(false);
    _edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Leaves the edit 2 shorter than the fixed box height, so a 55-high field gets a 53-high edit.
    _edit->setFixedHeight(size.height() - 2);
    if (leading)
        setLayout(tk::row({tk::gap(kInset), tk::centered(leading), tk::gap(kLeadingGap), tk::expanded(_edit), tk::gap(kInset)}));
    else
        setLayout(tk::row({tk::gap(kInset), tk::expanded(_edit), tk::gap(kInset)}));
    setFocusProxy(_edit);
    TextCaret::attach(_edit);
    _buildDecoration();
    kit::onThemeChanged(this, [this] { _buildDecoration(); });
}

void OutlinedInput::_buildDecoration()
{
    const tk::ThemeData &theme = kit::theme(this);
    tk::TextStyle text = theme.textTheme.bodyMedium;
    text.fontSize = kTextSize;
    _edit->setFont(text.font());
    QPalette palette = _edit->palette();
    // A transparent base lets the box drawn by paintEvent show through the edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, text.color);
    palette.setColor(QPalette::PlaceholderText,
                     _hint == Hint::Gold ? ColorConstant::lighGoldQuorvin() : theme.textTheme.labelMedium.color);
    kit::setSelectionColors(palette, theme, text.color);
    _edit->setPalette(palette);
    update();
}

void OutlinedInput::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    kit::paintFieldBox(painter, rect(), kit::theme(this).inputFillColor, kit::fieldOutlineColor());
}
