/*
 * Maps an optional icon id to an SVG asset path. list() is a fixed table in which an entry's
 * position is its id, and assetPath looks the id up there and prefixes kFolder.
 */
#include "default_values/event_category_list.h"

const QStringList &EventCategoryList::list()
{
    // Built once on first call and returned by reference. The trailing numbers mark each entry's
    // index, which is the id assetPath takes. Inserting or reordering an entry changes the icon
    // that every later id gives.
    static const QStringList value{
        QStringLiteral("calendar-heart-regular.svg"), // 0
        QStringLiteral("cat-user-regular.svg"), // 1
        QStringLiteral("venus-mars-regular.svg"), // 2
        QStringLiteral("venus-double-regular.svg"), // 3
        QStringLiteral("mars-double-regular.svg"), // 4
        QStringLiteral("person-running-regular.svg"), // 5
        QStringLiteral("person-biking-regular.svg"), // 6
        QStringLiteral("person-biking-mountain-regular.svg"), // 7
        QStringLiteral("person-skiing-regular.svg"), // 8
        QStringLiteral("person-swimming-regular.svg"), // 9
        QStringLiteral("goal-net-regular.svg"), // 10
        QStringLiteral("basketball-regular.svg"), // 11
        QStringLiteral("racquet-regular.svg"), // 12
        QStringLiteral("volleyball-regular.svg"), // 13
        QStringLiteral("dumbbell-regular.svg"), // 14
        QStringLiteral("rugby-ball-regular.svg"), // 15
        QStringLiteral("baseball-bat-ball-regular.svg"), // 16
        QStringLiteral("football-regular.svg"), // 17
        QStringLiteral("hockey-stick-puck-regular.svg"), // 18
        QStringLiteral("bowling-ball-pin-regular.svg"), // 19
        QStringLiteral("golf-club-regular.svg"), // 20
        QStringLiteral("boxing-glove-regular.svg"), // 21
        QStringLiteral("ranking-star-regular.svg"), // 22
        QStringLiteral("bullseye-arrow-regular.svg"), // 23
        QStringLiteral("bow-arrow-regular.svg"), // 24
        QStringLiteral("person-walking-luggage-regular.svg"), // 25
        QStringLiteral("person-hiking-regular.svg"), // 26
        QStringLiteral("umbrella-beach-regular.svg"), // 27
        QStringLiteral("tree-regular.svg"), // 28
        QStringLiteral("tree-palm-regular.svg"), // 29
        QStringLiteral("mountain-sun-regular.svg"), // 30
        QStringLiteral("water-regular.svg"), // 31
        QStringLiteral("sailboat-regular.svg"), // 32
        QStringLiteral("ship-regular.svg"), // 33
        QStringLiteral("motorcycle-regular.svg"), // 34
        QStringLiteral("truck-monster-regular.svg"), // 35
        QStringLiteral("cake-candles-regular.svg"), // 36
        QStringLiteral("champagne-glasses-regular.svg"), // 37
        QStringLiteral("gift-regular.svg"), // 38
        QStringLiteral("party-horn-regular.svg"), // 39
        QStringLiteral("balloons-regular.svg"), // 40
        QStringLiteral("face-party-regular.svg"), // 41
        QStringLiteral("screen-users-regular.svg"), // 42
        QStringLiteral("jack-o-lantern-regular.svg"), // 43
        QStringLiteral("paw-solid.svg"), // 44
        QStringLiteral("music-solid.svg"), // 45
        QStringLiteral("photo-film-music-regular.svg"), // 46
        QStringLiteral("icons-regular.svg"), // 47
        QStringLiteral("cat-nightclub-solid.svg"), // 48
        QStringLiteral("record-vinyl-regular.svg"), // 49
        QStringLiteral("turntable-regular.svg"), // 50
        QStringLiteral("gramophone-regular.svg"), // 51
        QStringLiteral("speaker-regular.svg"), // 52
        QStringLiteral("guitar-electric-regular.svg"), // 53
        QStringLiteral("trumpet-regular.svg"), // 54
        QStringLiteral("drum-regular.svg"), // 55
        QStringLiteral("piano-keyboard-regular.svg"), // 56
        QStringLiteral("microphone-stand-regular.svg"), // 57
        QStringLiteral("mask-solid.svg"), // 58
        QStringLiteral("masks-theater-regular.svg"), // 59
        QStringLiteral("hat-witch-solid.svg"), // 60
        QStringLiteral("graduation-cap-regular.svg"), // 61
        QStringLiteral("cards-regular.svg"), // 62
        QStringLiteral("slot-machine-regular.svg"), // 63
        QStringLiteral("house-night-regular.svg"), // 64
        QStringLiteral("cat-faire-regular.svg"), // 65
        QStringLiteral("ferris-wheel-solid.svg"), // 66
        QStringLiteral("cat-culture-regular.svg"), // 67
        QStringLiteral("book-copy-regular.svg"), // 68
        QStringLiteral("backpack-regular.svg"), // 69
        QStringLiteral("popcorn-solid.svg"), // 70
        QStringLiteral("fire-burner-solid.svg"), // 71
        QStringLiteral("beer-mug-regular.svg"), // 72
        QStringLiteral("wine-glass-solid.svg"), // 73
        QStringLiteral("martini-glass-citrus-regular.svg"), // 74
        QStringLiteral("whiskey-glass-ice-solid.svg"), // 75
        QStringLiteral("wine-bottle-regular.svg"), // 76
        QStringLiteral("coffee-pot-regular.svg"), // 77
        QStringLiteral("blender-regular.svg"), // 78
        QStringLiteral("citrus-slice-solid.svg"), // 79
        QStringLiteral("apple-whole-regular.svg"), // 80
        QStringLiteral("mug-hot-regular.svg"), // 81
        QStringLiteral("coffee-beans-solid.svg"), // 82
        QStringLiteral("mug-tea-solid.svg"), // 83
        QStringLiteral("croissant-regular.svg"), // 84
        QStringLiteral("pancakes-solid.svg"), // 85
        QStringLiteral("pie-solid.svg"), // 86
        QStringLiteral("ice-cream-regular.svg"), // 87
        QStringLiteral("cupcake-regular.svg"), // 88
        QStringLiteral("burger-soda-solid.svg"), // 89
        QStringLiteral("pizza-solid.svg"), // 90
        QStringLiteral("cat-restaurant-regular.svg"), // 91
        QStringLiteral("fork-knife-solid.svg"), // 92
        QStringLiteral("chopsticks-solid.svg"), // 93
        QStringLiteral("fork-solid.svg"), // 94
        QStringLiteral("bowl-chopsticks-noodles-regular.svg"), // 95
        QStringLiteral("bowl-spoon-regular.svg"), // 96
        QStringLiteral("plate-wheat-regular.svg"), // 97
        QStringLiteral("steak-regular.svg"), // 98
        QStringLiteral("fish-fins-regular.svg"), // 99
        QStringLiteral("shrimp-solid.svg"), // 100
        QStringLiteral("drumstick-bite-regular.svg"), // 101
        QStringLiteral("shish-kebab-solid.svg"), // 102
        QStringLiteral("salad-solid.svg"), // 103
        QStringLiteral("leafy-green-solid.svg"), // 104
        QStringLiteral("fireplace-regular.svg"), // 105
        QStringLiteral("hat-chef-regular.svg"), // 106
        QStringLiteral("bell-concierge-regular.svg"), // 107
    };
    return value;
}

std::optional<QString> EventCategoryList::assetPath(std::optional<int> iconId)
{
    // A missing id falls back to 0, the first entry: no id yields kFolder followed by
    // "calendar-heart-regular.svg".
    const int index = iconId.value_or(0);
    // Only ids 0 through 107 resolve; -1 or 108 give no path, not an error.
    if (index < 0 || index >= list().size())
        return std::nullopt;
    // The file name is appended directly to kFolder with nothing in between: id 9 gives kFolder
    // followed by "person-swimming-regular.svg".
    return kFolder + list().at(index);
}
