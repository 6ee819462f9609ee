/*
 * Builds one floating message for the three public calls. The kind picks the icon; the icon and
 * the message text are laid out in a row and handed to the shell of the context widget, with a
 * fixed width factor, corner radius and 3-second duration. A context with no shell gets no
 * message.
 */
#include "core/widgets/custom_snackbar.h"

#include "utils/color_constant.h"
#include "widget/custom_icon.h"
#include "widget/custom_text.h"
#include "widget/icon_glyph.h"

#include <tk/shell/shell.h>

#include <QHBoxLayout>

namespace {
enum class Kind { Error, Success, Premium };

// The share of the window's width given to the message; the row's minimum width below is worked
// out from it too.
constexpr double kWidthFactor = 0.4;

void show(QWidget *context, const QString &message, Kind kind)
{
    tk::Shell *shell = tk::Shell::of(context);
    // Without a shell nothing is built: the icon and content widgets are only created once a shell
    // has been found.
    if (!shell)
        return;
    QWidget *icon = nullptr;
    switch (kind) {
    case Kind::Error:
        icon = new IconGlyph(IconGlyph::kWarning, 20, IconGlyph::errorRed());
        break;
    case Kind::Success:
        icon = new IconGlyph(IconGlyph::kCheck, 20, ColorConstant::greenQuorvin());
        break;
    case Kind::Premium:
        icon = new CustomIcon(QStringLiteral("medal-solid"), 25, ColorConstant::greenQuorvin());
        break;
    }
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("snackBarContent"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(8);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addSpacing(16);
    // An empty message puts a stretch in place of the text, so the icon keeps its place at the
    // left of the row.
    if (!message.isEmpty())
        row->addWidget(new CustomText(message), 1, Qt::AlignVCenter);
    else
        row->addStretch(1);
    tk::MessageOptions options;
    options.widthFactor = kWidthFactor;
    options.cornerRadius = 16;
    options.duration = tk::milliseconds(3000);
    // Error and premium rows get a minimum width. For a 1000-pixel shell that is 400 less the
    // padding's left and right. Success rows get none.
    if (kind != Kind::Success) {
        // Error and premium messages keep their row in a box of 40 % of the window's width: within
        // the message that is all the width its padding leaves.
        content->setMinimumWidth(int(shell->width() * kWidthFactor) - options.padding.left() - options.padding.right());
    }
    shell->showMessage(content, options);
}
} // namespace

void CustomSnackBar::showError(QWidget *context, const QString &message)
{
    show(context, message, Kind::Error);
}

void CustomSnackBar::showSuccess(QWidget *context, const QString &message)
{
    show(context, message, Kind::Success);
}

void CustomSnackBar::showPremium(QWidget *context, const QString &message)
{
    show(context, message, Kind::Premium);
}
