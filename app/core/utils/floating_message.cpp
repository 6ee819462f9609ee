/*
 * Routes both kinds of floating message to the shell found for the context widget; with no shell,
 * nothing is shown.
 */
#include "core/utils/floating_message.h"

#include <tk/shell/shell.h>

namespace {

void show(QWidget *context, const QString &text)
{
    if (tk::Shell *shell = tk::Shell::of(context))
        shell->showMessage(text);
}

} // namespace

void showSuccessMessage(QWidget *context, const QString &text)
{
    show(context, text);
}

void showErrorMessage(QWidget *context, const QString &text)
{
    show(context, text);
}
