/*
 * Builds the row of four info boxes shown under the event's name, each an EventInfoBox with an
 * icon above a text that ends in an ellipsis when too long. The subclasses turn their values into
 * text: a translated reserved or public label, the address, two formatted dates and the daily
 * hours. EventInfoBoxes creates the four from one Values struct, and setValues pushes a new struct
 * through each box's setter.
 */
#include "features/event/widgets/event_info_boxes.h"

#include "core/providers/custom_datetime.h"
#include "widget/custom_icon.h"
#include "widget/custom_text.h"
#include "widget/kit_context.h"

#include <tk/views/layout.h>

#include <QStringList>

namespace {
constexpr double kLargeIcon = 28;
constexpr double kSmallIcon = 27;
constexpr int kGapBelowIcon = 8;
constexpr int kAddressLines = 2;

// A time of 9:05 in the evening gives "21:05"; the date part is dropped.
QString timeText(const QDateTime &time)
{
    // Only the time of day carries meaning; two digits each, 24-hour form, ASCII digits.
    return time.time().toString(QStringLiteral("HH:mm"));
}
} // namespace

// ---- EventInfoBox

EventInfoBox::EventInfoBox(const QString &icon, double iconSize, Qt::Alignment textAlign, int maxLines,
                           QWidget *parent)
    : QWidget(parent), m_icon(new CustomIcon(icon, iconSize)),
      m_text(new CustomText({}, textAlign, std::nullopt, TextOverflow::Ellipsis, maxLines))
{
    setMaximumWidth(kMaxWidth);
    // With centred text the text item keeps the box's width so each line centres in it; otherwise
    // the text block itself is centred under the icon while its lines stay leading-aligned.
    setLayout(tk::column({
        tk::centered(m_icon),
        tk::gap(kGapBelowIcon),
        textAlign & Qt::AlignHCenter ? tk::BoxItem(m_text) : tk::centered(m_text),
    }));
}

void EventInfoBox::setIconColor(const QColor &color)
{
    m_icon->setColor(color);
}

void EventInfoBox::setIcon(const QString &icon)
{
    m_icon->setIcon(icon);
}

QString EventInfoBox::text() const
{
    return m_text->text();
}

void EventInfoBox::setText(const QString &text)
{
    // updateGeometry lets the layout re-measure, since a new text can change the number of lines
    // and so the box's height.
    m_text->setText(text);
    m_text->updateGeometry();
}

// ---- the four boxes

ReservedPublicStats::ReservedPublicStats(const QColor &iconColor, bool isReserved, QWidget *parent)
    : EventInfoBox(isReserved ? kReservedIcon : kPublicIcon, kLargeIcon, Qt::AlignLeading, 1, parent),
      m_reserved(isReserved)
{
    setObjectName(QStringLiteral("reservedPublicStats"));
    setIconColor(iconColor);
    // rebuild fills the text from the current language; calling it again refreshes the
    // translation.
    rebuild();
}

void ReservedPublicStats::setReserved(bool isReserved)
{
    // m_reserved must be set before rebuild, which reads it to pick the translation key.
    m_reserved = isReserved;
    setIcon(isReserved ? kReservedIcon : kPublicIcon);
    rebuild();
}

void ReservedPublicStats::rebuild()
{
    setText(kit::translate(this, m_reserved ? kReservedKey : kPublicKey));
}

AddressStats::AddressStats(const QColor &iconColor, const QString &address, QWidget *parent)
    : EventInfoBox(kIcon, kLargeIcon, Qt::AlignHCenter, kAddressLines, parent)
{
    setObjectName(QStringLiteral("addressStats"));
    // A fixed width keeps the address wrapping at 180 whatever its length, where the other boxes
    // may be narrower.
    setFixedWidth(kMaxWidth);
    setIconColor(iconColor);
    setAddress(address);
}

void AddressStats::setAddress(const QString &address)
{
    setText(address);
}

DateStats::DateStats(const QColor &iconColor, const QDateTime &startDate, const QDateTime &endDate, QWidget *parent)
    : EventInfoBox(kIcon, kSmallIcon, Qt::AlignLeading, 1, parent)
{
    setObjectName(QStringLiteral("dateStats"));
    setIconColor(iconColor);
    setDates(startDate, endDate);
}

void DateStats::setDates(const QDateTime &startDate, const QDateTime &endDate)
{
    setText(datesText(startDate, endDate));
}

QString DateStats::datesText(const QDateTime &startDate, const QDateTime &endDate)
{
    // A fresh CustomDatetime formats each end, and the two are joined with the row's separator.
    const CustomDatetime format;
    return format.formatDate(startDate) + EventInfoBoxes::kSeparator + format.formatDate(endDate);
}

HoursStats::HoursStats(const QColor &iconColor, const std::optional<QDateTime> &startTime,
                       const std::optional<QDateTime> &endTime, QWidget *parent)
    : EventInfoBox(kIcon, kSmallIcon, Qt::AlignLeading, 1, parent)
{
    setObjectName(QStringLiteral("hoursStats"));
    setIconColor(iconColor);
    setTimes(startTime, endTime);
}

void HoursStats::setTimes(const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime)
{
    setText(hoursText(startTime, endTime));
}

QString HoursStats::hoursText(const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime)
{
    // Absent or invalid times are skipped and the rest joined with " | ": 09:00 and 18:00 give
    // "09:00 | 18:00", 09:00 alone gives "09:00", neither gives an empty text.
    QStringList times;
    for (const auto &time : {startTime, endTime})
        if (time && time->isValid())
            times << timeText(*time);
    return times.join(EventInfoBoxes::kSeparator);
}

// ---- the row

EventInfoBoxes::EventInfoBoxes(const Values &values, QWidget *parent)
    : QWidget(parent), m_reserved(new ReservedPublicStats(values.iconColor, values.isReserved)),
      m_address(new AddressStats(values.iconColor, values.address)),
      m_dates(new DateStats(values.iconColor, values.startDate, values.endDate)),
      m_hours(new HoursStats(values.iconColor, values.startTime, values.endTime))
{
    setObjectName(QStringLiteral("eventInfoBoxes"));
    // Spread evenly: as much room before the first box and after the last as between two.
    setLayout(tk::row({
        tk::stretch(),
        tk::aligned(m_reserved, Qt::AlignTop),
        tk::stretch(),
        tk::aligned(m_address, Qt::AlignTop),
        tk::stretch(),
        tk::aligned(m_dates, Qt::AlignTop),
        tk::stretch(),
        tk::aligned(m_hours, Qt::AlignTop),
        tk::stretch(),
    }));
}

void EventInfoBoxes::setValues(const Values &values)
{
    // The icon colour is applied to all four boxes before their texts change.
    for (EventInfoBox *box : std::initializer_list<EventInfoBox *>{m_reserved, m_address, m_dates, m_hours})
        box->setIconColor(values.iconColor);
    m_reserved->setReserved(values.isReserved);
    m_address->setAddress(values.address);
    m_dates->setDates(values.startDate, values.endDate);
    m_hours->setTimes(values.startTime, values.endTime);
}
