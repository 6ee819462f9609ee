// The host program's main as it stands in host/main.cpp, with the first-paint probe.
// Usage: bench_host_window [--route NAME]: with a route, the time to the first frame of that
// route's screen instead of the first paint of the window.
#include "app_delegate.h"
#include "first_paint.h"
#include "main_window.h"

#include <tk/shell/shell.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    markProcessStart();
    QApplication application(argc, argv);
    QString route;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--route")); at >= 0 && at + 1 < arguments.size())
        route = arguments.at(at + 1);
    std::function<bool(const QWidget *)> counts;
    if (!route.isEmpty())
        counts = [route](const QWidget *widget) { return tk::Shell::routeSettings(widget).name == route; };
    installFirstPaintProbe(application, counts);
    AppDelegate delegate;
    delegate.install();
    MainWindow window;
    return application.exec();
}
