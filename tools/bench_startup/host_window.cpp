// The host program's main as it stands in host/main.cpp, measured to its first frame.
// Usage: bench_host_window [--route NAME]: with a route, to the first frame that draws that
// route's screen instead of the window's first frame.
#include "app_delegate.h"
#include "first_paint.h"
#include "main_window.h"

#include <tk/shell/shell.h>

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    markProcessStart();
    QString route;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--route") == 0)
            route = QString::fromLocal8Bit(argv[i + 1]);
    std::function<bool(const QWidget *)> counts;
    QStringList painted; // the routes of the widgets painted so far
    if (!route.isEmpty())
        counts = [route, &painted](const QWidget *widget) {
            const QString name = tk::Shell::routeSettings(widget).name;
            if (!painted.contains(name))
                painted << name;
            return name == route;
        };
    ProbedApplication application(argc, argv, counts);
    AppDelegate delegate;
    delegate.install();
    MainWindow window;
    // A start that never draws the awaited frame says where it stands before the benchmark gives up.
    QTimer::singleShot(10000, &window, [&window, &painted, route] {
        const tk::Shell *shell = window.findChild<tk::Shell *>();
        std::fprintf(stderr, "bench_host_window: no frame of %s after 10 s; routes: %s; painted since: %s\n",
                     qPrintable(route), shell ? qPrintable(shell->routeNames().join(QLatin1Char(' '))) : "(no shell)",
                     qPrintable(painted.join(QLatin1Char(' '))));
        std::exit(2);
    });
    return application.exec();
}
