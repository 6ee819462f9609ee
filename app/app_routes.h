/*
 * Holds the path strings of the application's screens as class constants; pages() pairs these same
 * constants with the factories that build each screen.
 */
#pragma once

#include <tk/shell/route.h>

#include <QList>

// The console's named routes, in their fixed order.
class AppRoutesOfficial {
public:
    // pages() keys its factories by these constants, so editing a path here changes the route that
    // gets registered.
    static inline const QString loginScreen = QStringLiteral("/login_screen");
    static inline const QString homeScreen = QStringLiteral("/home_screen");
    static inline const QString eventScreen = QStringLiteral("/event_screen");
    static inline const QString customSplashScreen = QStringLiteral("/custom_splash_screen");
    static inline const QString upgraderScreen = QStringLiteral("/upgrader_screen");
    static inline const QString readmissionUserScreen = QStringLiteral("/readmission_user_screen");

    // Built on first use.
    static const QList<tk::RouteDefinition> &pages();
};
