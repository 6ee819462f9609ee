/*
 * Sends the support request built from the three text documents, reading each through textOf so a
 * destroyed document counts as empty. It then shows a success or error snackbar on the given
 * context.
 */
#include "features/report/controllers/report_controller.h"

#include "core/widgets/custom_snackbar.h"
#include "features/report/providers/report_state_provider.h"
#include "features/report/services/report_service_provider.h"

#include <tk/shell/translations.h>

namespace {

QString textOf(const QPointer<QTextDocument> &field)
{
    return field ? field->toPlainText() : QString();
}

} // namespace

QCoro::Task<> ReportController::sendReport(tk::ProviderContainer &ref, QPointer<QWidget> context,
                                           QPointer<QTextDocument> commentController, QPointer<QTextDocument> objectController,
                                           QPointer<QTextDocument> emailController)
{
    const std::shared_ptr<ReportStateNotifier> progress = ref.read(reportStateProvider.notifier());
    progress->setLoading();
    const std::shared_ptr<ReportService> service = ref.read(reportServiceProvider);
    const std::optional<bool> sent =
        co_await service->createSupportRequest(textOf(objectController), textOf(commentController), textOf(emailController));
    // The state drops back to initial before either outcome, so loading ends whatever the result.
    progress->reset();
    if (sent.value_or(false)) {
        // On success only the comment and reason documents are cleared; each is checked again
        // since it may have been destroyed during the wait.
        if (commentController)
            commentController->clear();
        if (objectController)
            objectController->clear();
        CustomSnackBar::showSuccess(context, tk::translate(QStringLiteral("info.wait-completed.text")));
    } else {
        CustomSnackBar::showError(context, tk::translate(QStringLiteral("info.error-try-again.text")));
    }
}
