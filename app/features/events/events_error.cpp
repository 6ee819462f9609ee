/*
 * Sets up the shared notice with the error animation and text key.
 */
#include "features/events/events_error.h"

ErrorEventsWidget::ErrorEventsWidget(QWidget *parent) : EventsNotice(kAnimation, kTextKey, parent)
{
    setObjectName(QStringLiteral("events-error"));
}
