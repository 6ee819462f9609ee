#include "first_paint.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    markProcessStart();
    QApplication application(argc, argv);
    installFirstPaintProbe(application);
    QMainWindow window;
    window.resize(1280, 720);
    window.setCentralWidget(new QWidget);
    window.show();
    return application.exec();
}
