/*
 * Carries out a member's suspension or readmission through the event service and reports how it
 * went. actionFor picks the action from the member's suspended flag. run dispatches on that
 * action, while banMember and revokeBanMember go straight to one shared coroutine. The coroutine
 * marks the member-action progress as loading and awaits the service. If the container is still
 * alive, it then shows a success or error message, refetches the member pages on success, and sets
 * the progress to success or error.
 */
#include "features/event/controllers/members_controller.h"

#include "core/services/events/events_service.h"
#include "core/widgets/custom_snackbar.h"
#include "features/event/member_provider/event_member_search_state_provider.h"
#include "features/event/member_provider/event_member_user_paginated_provider.h"
#include "features/event/models/member_model.h"

#include <tk/shell/translations.h>

namespace {

// An already finished task for MemberAction::none, so run always returns something its caller can
// await.
QCoro::Task<> nothing()
{
    co_return;
}

QCoro::Task<> runMemberAction(MemberAction action, QPointer<QWidget> context, tk::ProviderContainer &ref,
                              qint64 eventId, qint64 userId)
{
    // Held across the wait: the service and the holder by their own references; the container
    // may be gone by the time the answer comes (the window closed meanwhile), and with it `ref`.
    const std::weak_ptr<const void> scope = ref.lifetime();
    const std::shared_ptr<EventService> service = ref.read(eventUserServiceProvider);
    const std::shared_ptr<EventMemberStateNotifier> progress = ref.read(eventMemberStateProvider.notifier());
    progress->setLoading();
    std::optional<bool> done;
    if (action == MemberAction::suspend)
        done = co_await service->banUser(eventId, userId);
    else
        done = co_await service->revokeBanUser(eventId, userId);
    if (scope.expired())
        co_return; // nothing left to tell or refresh
    // A request that gave no answer (nullopt) is treated the same as one that answered false.
    if (done.value_or(false)) {
        CustomSnackBar::showSuccess(context, tk::translate(QStringLiteral("info.wait-completed.text")));
        // Invalidates the member pages so the list refetches and shows the member's new suspension
        // state.
        ref.invalidate(paginatedEventMemberProvider);
        progress->setSuccess();
    } else {
        CustomSnackBar::showError(context, tk::translate(QStringLiteral("info.error-try-again.text")));
        progress->setError();
    }
}

} // namespace

MemberAction MembersController::actionFor(const EventMember &member, qint64 eventId)
{
    // -1 is the event id holder's value until an event screen sets one.
    if (eventId < 0)
        return MemberAction::none;
    return member.isSuspended() ? MemberAction::readmit : MemberAction::suspend;
}

QCoro::Task<> MembersController::run(MemberAction action, QPointer<QWidget> context, tk::ProviderContainer &ref,
                                     qint64 eventId, qint64 userId)
{
    if (action == MemberAction::none)
        return nothing();
    return runMemberAction(action, std::move(context), ref, eventId, userId);
}

QCoro::Task<> MembersController::banMember(QPointer<QWidget> context, tk::ProviderContainer &ref, qint64 eventId,
                                           qint64 userId)
{
    return runMemberAction(MemberAction::suspend, std::move(context), ref, eventId, userId);
}

QCoro::Task<> MembersController::revokeBanMember(QPointer<QWidget> context, tk::ProviderContainer &ref, qint64 eventId,
                                                 qint64 userId)
{
    return runMemberAction(MemberAction::readmit, std::move(context), ref, eventId, userId);
}
