/*
 * Formats a valid date-time's calendar date as zero-padded year-month-day text.
 */
#include "core/providers/custom_datetime.h"

QString CustomDatetime::formatDate(const QDateTime &date) const
{
    if (!date.isValid())
        return {};
    const QDate d = date.date();
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}
