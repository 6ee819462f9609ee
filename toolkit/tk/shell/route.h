#pragma once

#include "tk/export.h"

#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

namespace tk {

// What a route was opened with. Dialog routes have no name.
struct TK_EXPORT RouteSettings {
    QString name;
    QVariant arguments;
};

// Builds a new screen for a route, without parameters. The screen reads its argument itself, from
// its constructor or later, with Shell::routeArgument(this).
using RouteBuilder = std::function<QWidget *()>;

struct TK_EXPORT RouteDefinition {
    QString name;
    RouteBuilder builder;
};

} // namespace tk
