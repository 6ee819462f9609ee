/*
 * Loads pages of administered events and derives from them the event at a list index and the total
 * count. Each page build first waits out the debounce, then reads the event service and asks it
 * for the statuses in adminEventsChipsyUserState at that page index. It records the page size in
 * adminEventsPerPage, which the index lookup hands to pagedItemAt.
 */
#include "features/events/providers/admin_event_paginated_provider.h"

#include "core/providers/paged_item_lookup.h"
#include "core/providers/provider_debounce.h"
#include "core/services/events/events_service.h"

const QList<int> adminEventsChipsyUserState{0, 4, 5};
qint64 adminEventsPerPage = 0;

namespace {

// Takes everything by value: the AdminEventProvider that starts it is a temporary.
QCoro::Task<PaginatedResponseEvents> loadAdminEventsPage(tk::Ref &ref, int pageIndex)
{
    co_await RefDebounceExtension::debounce(ref);
    const std::shared_ptr<EventService> service = ref.read(eventUserServiceProvider);
    std::optional<PaginatedResponseEvents> page = co_await service->getEventsAdmin(adminEventsChipsyUserState, pageIndex);
    // An empty answer becomes an exception, so the future provider reports a failure instead of a
    // page.
    if (!page)
        throw std::runtime_error("the back end sent no page of administered events");
    // Each page that loads overwrites this shared value, so it holds the size of the page that
    // loaded last.
    adminEventsPerPage = page->meta().perPage();
    co_return std::move(*page);
}

} // namespace

QCoro::Task<PaginatedResponseEvents> AdminEventProvider::getPaginatedResponse() const
{
    return loadAdminEventsPage(ref, pageIndex);
}

const tk::Provider<tk::AsyncValue<EventModel>>::Family<int> adminEventAtIndexProvider =
    tk::Provider<tk::AsyncValue<EventModel>>::family<int>([](tk::Ref &ref, int index) {
        return pagedItemAt<EventModel>(ref, paginatedAdminEventsProvider, adminEventsPerPage, index);
    });

const tk::Provider<tk::AsyncValue<int>> totalAdminEventsProvider(
    [](tk::Ref &ref) { return pagedTotal(ref, paginatedAdminEventsProvider); });
