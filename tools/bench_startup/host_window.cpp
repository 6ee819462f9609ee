// The host program's main as it stands in host/main.cpp, measured to its first frame.
// Usage: bench_host_window [--route NAME]: with a route, to the first frame that draws that
// route's screen instead of the window's first frame.
#include "app_delegate.h"
#include "first_paint.h"
#include "main_window.h"

#include <tk/shell/shell.h>

#include <cstring>

int main(int argc, char *argv[])
{
    markProcessStart();
    QString route;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--route") == 0)
            route = QString::fromLocal8Bit(argv[i + 1]);
    std::function<bool(const QWidget *)> counts;
    if (!route.isEmpty())
        counts = [route](const QWidget *widget) { return tk::Shell::routeSettings(widget).name == route; };
    ProbedApplication application(argc, argv, counts);
    AppDelegate delegate;
    delegate.install();
    MainWindow window;
    return application.exec();
}
