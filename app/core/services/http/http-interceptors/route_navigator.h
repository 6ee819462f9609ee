#pragma once

#include <QString>
#include <QVariant>

// What the HTTP layer needs of the application shell's navigation.
class RouteNavigator {
public:
    virtual ~RouteNavigator() = default;
    // The name of the topmost screen route, beneath any dialog open over it ("" before the
    // first route).
    virtual QString currentRouteName() const = 0;
    // Pushes the named route with `argument`. Opening the screen route that is already current
    // (also under a dialog) does nothing.
    virtual void pushNamed(const QString &name, const QVariant &argument = {}) = 0;
};
