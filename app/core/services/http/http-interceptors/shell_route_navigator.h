#pragma once

#include "core/services/http/http-interceptors/route_navigator.h"

#include <tk/shell/shell.h>

#include <QPointer>

// The HTTP layer's navigation through the application shell.
class ShellRouteNavigator : public RouteNavigator {
public:
    explicit ShellRouteNavigator(tk::Shell *shell) : _shell(shell) {}

    QString currentRouteName() const override { return _shell ? _shell->currentRouteName() : QString(); }
    void pushNamed(const QString &name, const QVariant &argument = {}) override
    {
        if (_shell)
            _shell->pushNamed(name, argument);
    }

private:
    QPointer<tk::Shell> _shell;
};
