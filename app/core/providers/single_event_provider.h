#pragma once

#include "core/models/event.h"
#include "core/services/events/events_service.h"

#include <tk/state.h>

#include <QCoro/QCoroTask>
#include <QMetaType>

#include <memory>
#include <optional>

// The event the event screen shows. Defines no equality: two identifiers are the same key of
// singleEventProvider only when they are the same object.
class EventIdentifier {
public:
    explicit EventIdentifier(qint64 eventId) : eventId(eventId) {}
    qint64 eventId;
};
// The argument of the route "/event_screen": QVariant::fromValue(EventIdentifier(id)).
Q_DECLARE_METATYPE(EventIdentifier)

// One load of a member of singleEventProvider.
class SingleEventProvider {
public:
    explicit SingleEventProvider(tk::Ref &ref) : ref(ref) {}

    // The event, or none. An EventException arrives unchanged; other failures pass on as they are.
    // Everything it needs is taken before its first wait, so the object may go away meanwhile.
    QCoro::Task<std::optional<Event>> getSingleEvent(qint64 eventId);

    tk::Ref &ref;
};

inline const auto singleEventProvider =
    tk::FutureProvider<std::optional<Event>>::autoDisposeFamily<std::shared_ptr<const EventIdentifier>>(
        [](tk::Ref &ref, std::shared_ptr<const EventIdentifier> identifier) {
            return SingleEventProvider(ref).getSingleEvent(identifier->eventId);
        });
