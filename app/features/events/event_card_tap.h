#pragma once

#include "core/models/event_model.h"

#include <QString>

// What a card of the events grid does and shows by its event: a tap opens the event screen for the
// event's id, except for a suspended event (status 7), which only tells so; the Bluetooth badge
// pulses for an online event (status 4).
struct EventCardTap {
    enum class Kind { open, tellSuspended };
    static inline const QString kSuspendedKey = QStringLiteral("info.suspended-event.text");
    static constexpr qint64 kOnlineStatus = 4;
    static constexpr qint64 kSuspendedStatus = 7;

    Kind kind = Kind::open;
    qint64 eventId = 0; // the event to open
    QString messageKey; // the message to show instead
    bool operator==(const EventCardTap &) const = default;

    static EventCardTap of(const EventModel &event);
    static bool isOnline(const EventModel &event);
};
