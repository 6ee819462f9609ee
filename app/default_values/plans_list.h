#pragma once

#include "models/premium_plan.h"

#include <QList>

// The plan badges by plan position: base, premium, business.
class PlansList {
public:
    static const QList<PremiumPlan> &plans();
};
