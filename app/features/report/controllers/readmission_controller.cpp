/*
 * Sends a readmission request for the signed-in user and holds the readmission state at loading
 * for the whole wait. It then resets the state and shows a success or error snackbar on the given
 * context.
 */
#include "features/report/controllers/readmission_controller.h"

#include "core/providers/auth/current_user_provider.h"
#include "core/widgets/custom_snackbar.h"
#include "features/report/providers/readmission_state_provider.h"
#include "features/report/services/report_service_provider.h"

#include <tk/shell/translations.h>

QCoro::Task<> ReadmissionController::sendReadmissionReport(tk::ProviderContainer &ref, QPointer<QWidget> context,
                                                           QPointer<QTextDocument> commentController)
{
    const std::shared_ptr<ReadmissionStateNotifier> progress = ref.read(readmissionStateProvider.notifier());
    progress->setLoading();
    const std::optional<CurrentUser> user = ref.read(currentUserProvider);
    // With no signed-in user the send is skipped and the code ends in the error path below.
    if (user) {
        const std::shared_ptr<ReportService> service = ref.read(reportServiceProvider);
        // Taken before the wait: g++ 12 may end a conditional's temporary early inside co_await.
        const QString text = commentController ? commentController->toPlainText() : QString();
        const std::optional<bool> sent = co_await service->createReport(user->id(), text);
        // Both a false answer and a failed send (no value) count as failure.
        if (sent.value_or(false)) {
            progress->reset();
            if (commentController)
                commentController->clear();
            // The success text is two translated halves joined by one space.
            CustomSnackBar::showSuccess(context, tk::translate(QStringLiteral("info.report-staff-submitted.text-1")) + QLatin1Char(' ')
                                            + tk::translate(QStringLiteral("info.report-staff-submitted.text-2")));
            co_return;
        }
    }
    progress->reset();
    CustomSnackBar::showError(context, tk::translate(QStringLiteral("info.error-try-again.text")));
}
