/*
 * Defines the five gender names the member query sends, and the alias the filter notifier starts
 * from.
 */
#include "features/event/member_provider/event_member_filters_state_provider.h"

const QStringList filterEvents{QStringLiteral("female"), QStringLiteral("male"), QStringLiteral("transgender"),
                               QStringLiteral("nonbinary"), QStringLiteral("undeclared")};
const QStringList &filterEventState = filterEvents;
