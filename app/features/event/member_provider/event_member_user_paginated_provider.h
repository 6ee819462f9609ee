#pragma once

#include "features/event/models/member_model.h"
#include "features/event/models/paginated_event_member.h"

#include <tk/state.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

// Members per page, from the "per_page" of the member page that loaded last; 0 until the first.
extern qint64 eventMembersPerPage;

// One build of one page of the member list.
class EventMemberProvider {
public:
    EventMemberProvider(tk::Ref &ref, int pageIndex) : ref(ref), pageIndex(pageIndex) {}
    // Watches the member query and the service, waits out the debounce and fetches the page.
    QCoro::Task<PaginatedResponseEventMember> getPaginatedResponse() const;

    tk::Ref &ref;
    int pageIndex;
};

// Pages by index (the first is 0); rebuilt when the query changes, kept otherwise until invalidated.
inline const auto paginatedEventMemberProvider = tk::FutureProvider<PaginatedResponseEventMember>::family<int>(
    [](tk::Ref &ref, int pageIndex) { return EventMemberProvider(ref, pageIndex).getPaginatedResponse(); });

// The member at a list index, from the page that holds it.
extern const tk::Provider<tk::AsyncValue<EventMember>>::Family<int> eventMemberIndexProvider;

// The number of members matching the query that the list shows: the first page's total, within 0
// and kMostListedItems (core/providers/paged_item_lookup.h).
extern const tk::Provider<tk::AsyncValue<int>> totalEventMemberProvider;
