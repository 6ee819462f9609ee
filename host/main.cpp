#include "app_delegate.h"
#include "installation_check.h"
#include "main_window.h"

#include <QApplication>

#include <cstring>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // The desktop's menu entry and icon go by this name (see cmake/Install.cmake).
    QGuiApplication::setDesktopFileName(QStringLiteral(QRV_DESKTOP_ID));
    AppDelegate delegate;
    delegate.install();
    // The window stays hidden until the application shows it through the window manager.
    MainWindow window;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], kCheckInstallationSwitch) == 0)
            checkInstallationAfterFirstFrame(window.viewController()->engine());
    return application.exec();
}
