#pragma once

#include "features/events/events_notice.h"

// The events page when the staff member administers no event: the gold robot and "no events".
class EventsZeroLength : public EventsNotice {
    Q_OBJECT
public:
    static inline const QString kAnimation = QStringLiteral("assets/images/lottie/robot_binocular_gold_new.json");
    static inline const QString kTextKey = QStringLiteral("admin.no-event");

    explicit EventsZeroLength(QWidget *parent = nullptr);
};
