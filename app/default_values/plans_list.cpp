/*
 * Builds the three plan badges once, on the first call, and shares them afterwards. Each badge is
 * a color, an icon name and a number, listed in plan order.
 */
#include "default_values/plans_list.h"

#include "utils/color_constant.h"

const QList<PremiumPlan> &PlansList::plans()
{
    static const QList<PremiumPlan> value{
        {ColorConstant::greenQuorvin(), QStringLiteral("solid-star-circle-user"), 25},
        {ColorConstant::redQuorvin(), QStringLiteral("stars-sharp-regular"), 30},
        {ColorConstant::goldQuorvin(), QStringLiteral("calendar-star-solid"), 25},
    };
    return value;
}
