#pragma once

#include <QDateTime>
#include <QString>

// The date formatter of the event cards. Plain Core code: the parsers and their fuzz targets use it
// without the state container; its provider is in custom_datetime_provider.h.
class CustomDatetime {
public:
    // The date's own year, month and day (local fields for a local date-time, UTC fields for a
    // UTC one) as "yyyy-MM-dd" in ASCII digits; the time of day is ignored. Empty for an invalid
    // date-time.
    QString formatDate(const QDateTime &date) const;
};
