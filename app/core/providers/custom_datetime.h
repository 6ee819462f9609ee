#pragma once

#include <tk/state.h>

#include <QDateTime>
#include <QString>

// The date formatter of the event cards.
class CustomDatetime {
public:
    // The date's own year, month and day (local fields for a local date-time, UTC fields for a
    // UTC one) as "yyyy-MM-dd" in ASCII digits; the time of day is ignored. Empty for an invalid
    // date-time.
    QString formatDate(const QDateTime &date) const;
};

inline const auto currentDeviceDateFormat =
    tk::Provider<std::shared_ptr<const CustomDatetime>>([](tk::Ref &) { return std::make_shared<const CustomDatetime>(); });
