// The host program's main as it stands in host/main.cpp, with the first-paint probe.
#include "app_delegate.h"
#include "first_paint.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    markProcessStart();
    QApplication application(argc, argv);
    installFirstPaintProbe(application);
    AppDelegate delegate;
    delegate.install();
    MainWindow window;
    return application.exec();
}
