/*
 * Applies the delegate's quit answer to the running Qt application.
 */
#include "app_delegate.h"

#include <QGuiApplication>

void AppDelegate::install()
{
    QGuiApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}
