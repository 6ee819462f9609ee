#pragma once

#include "features/events/events_notice.h"

// The events page when the events could not be fetched: the grey robot and "try again". The
// floating reload button (or another visit of the page) tries again.
class ErrorEventsWidget : public EventsNotice {
    Q_OBJECT
public:
    static inline const QString kAnimation = QStringLiteral("assets/images/lottie/robot_binocular_gray_new.json");
    static inline const QString kTextKey = QStringLiteral("info.error-try-again.text");

    explicit ErrorEventsWidget(QWidget *parent = nullptr);
};
