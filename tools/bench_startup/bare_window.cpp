/*
 * Times a bare empty 1280×720 main window from process start to its first painted frame.
 */
#include "first_paint.h"

#include <QMainWindow>

int main(int argc, char *argv[])
{
    markProcessStart();
    ProbedApplication application(argc, argv);
    QMainWindow window;
    window.resize(1280, 720);
    window.setCentralWidget(new QWidget);
    window.show();
    return application.exec();
}
