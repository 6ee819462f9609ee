// The console sitting on the home shell: signed in as the data set's staff member, on the system
// clock, offscreen, with the development back end in the process. Once the shell has shown (and
// two seconds have passed for its picture and version to arrive) the program waits 30 s in the
// event loop and prints the processor time the whole process used meanwhile (user and system,
// every thread, from getrusage) as a share of one core, with the paints, timer events and all
// events delivered during the wait.

#include "app_harness.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kIdleMs = 30000;
constexpr int kArrivalMs = 2000;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts what the event loop delivers.
class EventCounter : public QObject {
public:
    int paints = 0;
    int timers = 0;
    int all = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        ++all;
        if (event->type() == QEvent::Paint)
            ++paints;
        else if (event->type() == QEvent::Timer)
            ++timers;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    harness::AppHarness console(harness::AppHarness::Options{.manualClock = false});
    if (!console.startAt(QStringLiteral("/home_screen"), {.staff = harness::Staff::complete},
                         std::chrono::milliseconds(10000))) {
        std::fprintf(stderr, "the home shell did not show: %s\n", qPrintable(console.failure()));
        return 1;
    }
    wait(kArrivalMs);

    EventCounter counter;
    application.installEventFilter(&counter);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer elapsed;
    elapsed.start();
    wait(kIdleMs);
    const double wall = double(elapsed.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    application.removeEventFilter(&counter);

    std::printf("home shell idle for %.1f s: %.1f ms of processor time, %.3f %% of one core\n", wall, cpu * 1000,
                100 * cpu / wall);
    std::printf("during the wait: %d paints, %d timer events, %d events in all (the wait's own timer included)\n",
                counter.paints, counter.timers, counter.all);
    return 0;
}
