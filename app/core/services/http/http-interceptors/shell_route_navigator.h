#pragma once

#include "core/services/http/http-interceptors/route_navigator.h"

#include <tk/shell/shell.h>

#include <QPointer>

// The HTTP layer's navigation through the application shell: the given one, or without one the
// shell in force at the moment of each call (start-up creates the client's navigator before the
// shell exists).
class ShellRouteNavigator : public RouteNavigator {
public:
    explicit ShellRouteNavigator(tk::Shell *shell = nullptr) : _shell(shell), _followCurrent(!shell) {}

    QString currentRouteName() const override
    {
        tk::Shell *shell = target();
        return shell ? shell->currentScreenRouteName() : QString();
    }
    void pushNamed(const QString &name, const QVariant &argument = {}) override
    {
        if (tk::Shell *shell = target())
            shell->pushNamed(name, argument);
    }
    void closeDialogs() override
    {
        if (tk::Shell *shell = target())
            shell->closeDialogs();
    }

private:
    tk::Shell *target() const { return _followCurrent ? tk::Shell::current() : _shell.data(); }

    QPointer<tk::Shell> _shell;
    bool _followCurrent;
};
