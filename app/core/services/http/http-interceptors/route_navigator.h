#pragma once

#include <QString>
#include <QVariant>

// What the HTTP layer needs of the application shell's navigation.
class RouteNavigator {
public:
    virtual ~RouteNavigator() = default;
    // The name of the route on top of the stack ("" before the first route).
    virtual QString currentRouteName() const = 0;
    // Pushes the named route with `argument`. Opening the route that is already current does nothing.
    virtual void pushNamed(const QString &name, const QVariant &argument = {}) = 0;
};
