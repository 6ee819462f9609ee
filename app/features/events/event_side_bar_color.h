#pragma once

#include <QColor>
#include <QtGlobal>

#include <optional>

// The colour of the status bar at the lower left of an event card.
class SideBarEvent {
public:
    // Red for status 3, white for 2, purple for 7 (suspended), gold for every other status (4,
    // online, among them). Only `status` decides; the other two are taken for the callers' sake.
    static QColor getColor(bool isAdmin, qint64 status, std::optional<qint64> userStatus);
};
