/*
 * Picks the bar colour by a switch on the status alone; the admin flag and the user status are
 * ignored.
 */
#include "features/events/event_side_bar_color.h"

#include "utils/color_constant.h"

QColor SideBarEvent::getColor(bool, qint64 status, std::optional<qint64>)
{
    switch (status) {
    case 3:
        return ColorConstant::redQuorvin();
    case 2:
        return ColorConstant::whiteA700();
    case 7:
        return ColorConstant::purpleQuorvin();
    default:
        return ColorConstant::goldQuorvin();
    }
}
