#include "app_delegate.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    AppDelegate delegate;
    delegate.install();
    // The window stays hidden until the application shows it through the window manager.
    MainWindow window;
    return application.exec();
}
