#pragma once

#include <tk/shell/rebuildable.h>

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

class CustomIcon;
class CustomText;

// One box of the row under the event's name: its icon above its text. The boxes show only what
// they are given.
class EventInfoBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 180;

    EventInfoBox(const QString &icon, double iconSize, Qt::Alignment textAlign, int maxLines,
                 QWidget *parent = nullptr);

    void setIconColor(const QColor &color);
    QString text() const;

protected:
    void setIcon(const QString &icon);
    void setText(const QString &text);
    CustomText *textWidget() const { return m_text; }

private:
    CustomIcon *m_icon;
    CustomText *m_text;
};

// "Reserved" with the key, or "public" with the globe.
class ReservedPublicStats : public EventInfoBox, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kReservedKey = QStringLiteral("info.event-reserved.title");
    static inline const QString kPublicKey = QStringLiteral("info.event-public.title");
    static inline const QString kReservedIcon = QStringLiteral("key-skeleton-left-right-solid");
    static inline const QString kPublicIcon = QStringLiteral("globe-solid");

    ReservedPublicStats(const QColor &iconColor, bool isReserved, QWidget *parent = nullptr);
    void setReserved(bool isReserved);
    void rebuild() override;

private:
    bool m_reserved;
};

// The place, centred on at most two lines in a box 180 wide.
class AddressStats : public EventInfoBox {
    Q_OBJECT
public:
    static inline const QString kIcon = QStringLiteral("map-location-dot-regular");

    AddressStats(const QColor &iconColor, const QString &address, QWidget *parent = nullptr);
    void setAddress(const QString &address);
};

// The first and the last day, "yyyy-MM-dd | yyyy-MM-dd".
class DateStats : public EventInfoBox {
    Q_OBJECT
public:
    static inline const QString kIcon = QStringLiteral("calendar-days-solid");

    DateStats(const QColor &iconColor, const QDateTime &startDate, const QDateTime &endDate, QWidget *parent = nullptr);
    void setDates(const QDateTime &startDate, const QDateTime &endDate);

    static QString datesText(const QDateTime &startDate, const QDateTime &endDate);
};

// The daily hours, "HH:mm | HH:mm". An event may lack either time: the box shows the times it has
// (one alone, without the separator) and nothing in place of a missing one.
class HoursStats : public EventInfoBox {
    Q_OBJECT
public:
    static inline const QString kIcon = QStringLiteral("clock-regular");

    HoursStats(const QColor &iconColor, const std::optional<QDateTime> &startTime,
               const std::optional<QDateTime> &endTime, QWidget *parent = nullptr);
    void setTimes(const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime);

    static QString hoursText(const std::optional<QDateTime> &startTime, const std::optional<QDateTime> &endTime);
};

// The four boxes spread evenly across the row, in this order: reserved or public, address, dates,
// hours.
class EventInfoBoxes : public QWidget {
    Q_OBJECT
public:
    struct Values {
        QColor iconColor = {};
        bool isReserved = false;
        QString address = {};
        QDateTime startDate = {};
        QDateTime endDate = {};
        std::optional<QDateTime> startTime = {};
        std::optional<QDateTime> endTime = {};
    };

    static inline const QString kSeparator = QStringLiteral(" | ");

    explicit EventInfoBoxes(const Values &values, QWidget *parent = nullptr);
    void setValues(const Values &values);

    ReservedPublicStats *reservedPublic() const { return m_reserved; }
    AddressStats *address() const { return m_address; }
    DateStats *dates() const { return m_dates; }
    HoursStats *hours() const { return m_hours; }

private:
    ReservedPublicStats *m_reserved;
    AddressStats *m_address;
    DateStats *m_dates;
    HoursStats *m_hours;
};
