// The console with an event online on it, on the system clock: the whole console in this process
// (tools/app_harness: the development back end, the host's window with the simulated radio, the
// application's own start-up), signed in as the staff member, the event screen of an event with two
// banners open, the event put online through its button and the put-online dialog.
//
//   bench_event_screen [--event ID] [--idle SECONDS] [--soak SECONDS] [--sample SECONDS]
//
// --idle: the CPU time the process takes while the screen stands still (the banner carousel plays;
// every 10 s the screen refreshes and the network service keeps the event alive), as a share of one
// core over that wall time. --soak: the resident memory at the start, every --sample seconds and
// at the end of that run.

#include "app_harness.h"

#include "core/mesh/services/quorvin_network_service.h"
#include "core/providers/single_event_provider.h"
#include "features/event/views/event_screen.h"
#include "features/event/widgets/event_dialogs.h"
#include "widget/custom_button.h"

#include <tk/shell/shell.h>
#include <tk/state.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

using namespace std::chrono_literals;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Runs the event loop for `duration`, asleep between events (the harness's waitUntil polls).
void run(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

bool fail(const char *what)
{
    std::fprintf(stderr, "bench_event_screen: %s\n", what);
    return false;
}

bool putEventOnline(harness::AppHarness &console, qint64 eventId)
{
    if (!console.startAt(QStringLiteral("/home_screen"), {.staff = harness::Staff::complete}, 10s))
        return fail("the console did not reach the home screen");
    if (!console.open(QStringLiteral("/event_screen"), QVariant::fromValue(EventIdentifier(eventId))))
        return fail("the event screen did not open");
    auto *screen = console.find<EventScreen>(QStringLiteral("/event_screen"));
    CustomButton *button = screen ? screen->findChild<CustomButton *>() : nullptr;
    if (!button || !console.waitUntil([&] { return button->isVisible() && !button->isDisabled(); }, 10s))
        return fail("the event cannot be put online");
    console.click(button);
    if (!console.waitUntil([&] { return console.find(PutOnlineEventDialog::kStartKey) != nullptr; }, 5s))
        return fail("the put-online dialog did not open");
    console.click(console.find(PutOnlineEventDialog::kStartKey));
    const auto online = [&] {
        return console.container().read(qrvNetworkStateProvider).mode == QrvNetworkMode::eventAdmin
            && !console.shell()->isOverlayActive();
    };
    if (!console.waitUntil(online, 15s))
        return fail("the event did not go online");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.bluetooth*=false");
    QApplication application(argc, argv);
    qint64 eventId = 206; // two banners, started two hours ago
    int idleSeconds = 30;
    int soakSeconds = 0;
    int sampleSeconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--event"))
            eventId = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--idle"))
            idleSeconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--soak"))
            soakSeconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--sample"))
            sampleSeconds = std::max(1, std::atoi(argv[i + 1]));
    }

    harness::AppHarness::Options options;
    options.manualClock = false;
    harness::AppHarness console(options);
    if (!putEventOnline(console, eventId))
        return 1;
    // The screen's own refresh and the keep-alive settle into their rhythm.
    run(3s);

    if (idleSeconds > 0) {
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        run(std::chrono::seconds(idleSeconds));
        const double cpu = cpuSeconds() - cpuBefore;
        const double elapsed = double(wall.elapsed()) / 1000.0;
        std::printf("idle: %.2f s of CPU in %.1f s: %.2f %% of one core\n", cpu, elapsed, 100.0 * cpu / elapsed);
    }
    if (soakSeconds > 0) {
        const double start = rssMb();
        std::printf("soak: RSS at the start %.1f MB\n", start);
        for (int done = 0; done < soakSeconds;) {
            const int step = std::min(sampleSeconds, soakSeconds - done);
            run(std::chrono::seconds(step));
            done += step;
            std::printf("soak: %4d s: RSS %.1f MB\n", done, rssMb());
            std::fflush(stdout);
        }
        const double end = rssMb();
        std::printf("soak: RSS at the end %.1f MB (%+.1f MB); the event is %s\n", end, end - start,
                    console.container().read(qrvNetworkStateProvider).mode == QrvNetworkMode::eventAdmin
                        ? "still online" : "no longer online");
    }
    return 0;
}
