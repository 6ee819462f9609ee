/*
 * A RouteNavigator for tests that records each push with its argument and tracks the current
 * route, which starts at the splash screen; a push of the route that is already current is
 * ignored, and closeDialogs only counts its calls.
 */
#pragma once

#include "core/services/http/http-interceptors/route_navigator.h"

#include <QStringList>
#include <QVariantList>

// Records pushes and keeps the current route like the shell does.
class FakeNavigator : public RouteNavigator {
public:
    QString current = QStringLiteral("/custom_splash_screen");
    QStringList pushed;
    QVariantList arguments;
    int dialogsClosed = 0;

    QString currentRouteName() const override { return current; }
    void pushNamed(const QString &name, const QVariant &argument) override
    {
        if (name == current)
            return;
        pushed.append(name);
        arguments.append(argument);
        current = name;
    }
    void closeDialogs() override { ++dialogsClosed; }
};
