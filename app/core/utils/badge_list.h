#pragma once

#include <QList>
#include <QString>

// Language and country code exactly as written in the badge table (the Japanese record carries
// "JA", which QLocale would not keep).
struct BadgeLocale {
    QString languageCode;
    QString countryCode;
    bool operator==(const BadgeLocale &) const = default;
};

// The app-store badge pair for one locale.
struct CustomBadge {
    BadgeLocale locale;
    QString androidBadge; // under "assets/svg/badges/android/"
    QString iosBadge;     // under "assets/svg/badges/ios/"
    double width = 0;     // size at which the Google Play badge is drawn
    double height = 50;
    bool isPng = false;   // the Google Play badge is a raster image, else SVG
    bool operator==(const CustomBadge &) const = default;
};

// The ten badge records, in table order.
class BadgeStore {
public:
    BadgeStore();

    const QList<CustomBadge> &badges() const { return m_badges; }

private:
    QList<CustomBadge> m_badges;
};
