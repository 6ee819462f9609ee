#pragma once

#include <tk/state.h>

#include <QString>
#include <QVariant>

#include <memory>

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
    // Closes the dialogs open over the topmost screen, each without an answer.
    virtual void closeDialogs() {}
};

// Where the HTTP layer and the end of a session send the member. Start-up overrides it with the
// shell's navigation; without that, nothing navigates.
inline const auto routeNavigatorProvider = tk::Provider<std::shared_ptr<RouteNavigator>>(
    [](tk::Ref &) { return std::shared_ptr<RouteNavigator>(); });
