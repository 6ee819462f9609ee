/*
 * Fixes the gold robot animation and the no-event key into the notice.
 */
#include "features/events/events_zero_length.h"

EventsZeroLength::EventsZeroLength(QWidget *parent) : EventsNotice(kAnimation, kTextKey, parent)
{
    setObjectName(QStringLiteral("events-empty"));
}
