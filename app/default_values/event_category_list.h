#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The event-category icons: file names under kFolder, indexed by an event's icon identifier.
class EventCategoryList {
public:
    static inline const QString kFolder = QStringLiteral("assets/svg/event_category/");

    static const QStringList &list();
    // The asset path of an icon identifier; an absent identifier counts as 0. Identifiers outside
    // the list have no icon (nullopt).
    static std::optional<QString> assetPath(std::optional<int> iconId);
};
