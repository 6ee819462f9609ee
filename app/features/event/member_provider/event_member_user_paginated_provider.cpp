/*
 * Loads the member list page by page and derives single members and the total count from those
 * pages. Each page build first watches the query holders (genders, flags, sort key, search text,
 * event id) and the service, so a change to any of them rebuilds the page. It then waits out the
 * debounce, fetches the page and records the page's size. The per-index lookup depends on that
 * size to find the page that holds an index.
 */
#include "features/event/member_provider/event_member_user_paginated_provider.h"

#include "core/providers/paged_item_lookup.h"
#include "core/providers/provider_debounce.h"
#include "core/services/events/events_service.h"
#include "features/event/member_provider/event_member_chips_state_provider.h"
#include "features/event/member_provider/event_member_event_id_state_provider.h"
#include "features/event/member_provider/event_member_filters_state_provider.h"
#include "features/event/member_provider/events_member_order_state_provider.h"
#include "features/event/member_provider/search_state_provider.h"

// Overwritten by every page that loads, and shared by every index lookup.
qint64 eventMembersPerPage = 0;

namespace {

// Takes everything by value: the EventMemberProvider that starts it is a temporary.
QCoro::Task<PaginatedResponseEventMember> loadMembersPage(tk::Ref &ref, int pageIndex)
{
    // Watched before the wait: a change of the query during it cancels this build.
    const QStringList genders = ref.watch(filterEventMemberStateProvider);
    const QList<int> chips = ref.watch(eventMemberChipsStateProvider);
    const QString sortBy = ref.watch(eventMembersOrderStateProvider);
    const std::optional<QString> search = ref.watch(searchEventMemberStateProvider);
    const qint64 eventId = ref.watch(eventMemberIdStateProvider);
    const std::shared_ptr<EventService> service = ref.watch(eventUserServiceProvider);

    co_await RefDebounceExtension::debounce(ref);
    std::optional<PaginatedResponseEventMember> page =
        co_await service->getEventMembers(eventId, chips, genders, sortBy, pageIndex, search);
    // A missing page surfaces as an error of the future rather than as an empty list.
    if (!page)
        throw std::runtime_error("paginated response is null");
    // Stored before the page is returned, so an index lookup made after this load can map an index
    // to its page.
    eventMembersPerPage = page->meta().perPage();
    co_return std::move(*page);
}

} // namespace

QCoro::Task<PaginatedResponseEventMember> EventMemberProvider::getPaginatedResponse() const
{
    return loadMembersPage(ref, pageIndex);
}

const tk::Provider<tk::AsyncValue<EventMember>>::Family<int> eventMemberIndexProvider =
    tk::Provider<tk::AsyncValue<EventMember>>::family<int>([](tk::Ref &ref, int index) {
        return pagedItemAt<EventMember>(ref, paginatedEventMemberProvider, eventMembersPerPage, index);
    });

const tk::Provider<tk::AsyncValue<int>> totalEventMemberProvider(
    [](tk::Ref &ref) { return pagedTotal(ref, paginatedEventMemberProvider); });
