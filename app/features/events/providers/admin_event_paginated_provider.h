#pragma once

#include "core/models/event_model.h"
#include "core/models/paginated_events_model.h"

#include <tk/state.h>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QList>

// The event statuses the administered-events list asks for.
extern const QList<int> adminEventsChipsyUserState;
// Events per page, from the "per_page" of the page that loaded last; 0 until the first one.
extern qint64 adminEventsPerPage;

// One build of one page of the administered events.
class AdminEventProvider {
public:
    AdminEventProvider(tk::Ref &ref, int pageIndex) : ref(ref), pageIndex(pageIndex) {}
    // Waits out the debounce, then fetches page pageIndex + 1. A missing answer fails the build.
    QCoro::Task<PaginatedResponseEvents> getPaginatedResponse() const;

    tk::Ref &ref;
    int pageIndex;
};

// Pages by index (the first is 0); kept until the family is invalidated.
inline const auto paginatedAdminEventsProvider = tk::FutureProvider<PaginatedResponseEvents>::family<int>(
    [](tk::Ref &ref, int pageIndex) { return AdminEventProvider(ref, pageIndex).getPaginatedResponse(); });

// The event at a list index, from the page that holds it.
extern const tk::Provider<tk::AsyncValue<EventModel>>::Family<int> adminEventAtIndexProvider;

// The number of administered events the grid shows: the first page's total, within 0 and
// kMostListedItems (core/providers/paged_item_lookup.h).
extern const tk::Provider<tk::AsyncValue<int>> totalAdminEventsProvider;
