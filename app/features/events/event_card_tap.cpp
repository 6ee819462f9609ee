/*
 * Maps an event's status to its card's tap: a suspended event gets tellSuspended with the message
 * key, and isOnline compares the status with kOnlineStatus.
 */
#include "features/events/event_card_tap.h"

EventCardTap EventCardTap::of(const EventModel &event)
{
    if (event.status() == kSuspendedStatus)
        return {.kind = Kind::tellSuspended, .eventId = event.id(), .messageKey = kSuspendedKey};
    return {.kind = Kind::open, .eventId = event.id(), .messageKey = {}};
}

bool EventCardTap::isOnline(const EventModel &event)
{
    return event.status() == kOnlineStatus;
}
