/*
 * Both query flags start on, so plain members and suspended ones are listed.
 */
#include "features/event/member_provider/event_member_chips_state_provider.h"

const QList<int> eventMemberUserState{1, 1};
