// The console with an event online on it, on the system clock: the whole console in this process
// (tools/app_harness: the development back end, the host's window with the simulated radio, the
// application's own start-up), signed in as the staff member, the event screen of an event with two
// banners open, the event put online through its button and the put-online dialog.
//
//   bench_event_screen [--event ID] [--idle SECONDS] [--soak SECONDS] [--sample SECONDS]
//   bench_event_screen --long-texts BYTES [--event ID] [--rounds N] [--rest SECONDS]
//
// --idle: the CPU time the process takes while the screen stands still (the banner carousel plays;
// every 10 s the screen refreshes and the network service keeps the event alive), as a share of one
// core over that wall time. --soak: the resident memory at the start, every --sample seconds and
// at the end of that run.
//
// --long-texts: the opening of the event screen of an event without banners (default 201) with its
// texts as the data set has them, then with a name of BYTES characters, then with a name, an
// address, a description and a member's name of that length each: the time from the push of the
// route until the event, its statistics and its members are shown and drawn, the CPU share of one
// core while the screen then stands still (its first 5 s, before the screen's first refresh, and
// the --rest seconds after them, 10 by default, in which one refresh falls), and the time from a
// click on the back control until the home screen is drawn again; the median of --rounds openings
// (3), each in a fresh console.

#include "app_harness.h"
#include "back_end.h"
#include "main_window.h"

#include "core/mesh/services/quorvin_network_service.h"
#include "core/providers/single_event_provider.h"
#include "features/event/views/event_screen.h"
#include "features/event/widgets/event_dialogs.h"
#include "features/event/widgets/members_section.h"
#include "widget/custom_button.h"

#include <tk/shell/shell.h>
#include <tk/state.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// One opening of the event screen: to the event drawn, CPU share at rest, back to the home screen.
struct Opening {
    double openMs = 0;
    double stillShare = 0;
    double refreshShare = 0;
    double backMs = 0;
};

// The CPU share of one core while the event loop runs for `duration`.
double cpuShare(std::chrono::milliseconds duration)
{
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    run(duration);
    return (cpuSeconds() - cpuBefore) / (double(wall.elapsed()) / 1000.0);
}

std::optional<Opening> openOnce(qint64 eventId, const std::function<void(devserver::BackEnd &)> &texts,
                                int restSeconds)
{
    harness::AppHarness::Options options;
    options.manualClock = false;
    harness::AppHarness console(options);
    if (!console.signIn(harness::Staff::complete))
        {
        fail("cannot sign in");
        return std::nullopt;
    }
    texts(console.server().server()->backEnd());
    if (!console.start() || !console.waitForRoute(QStringLiteral("/home_screen"), 30s))
        {
        fail("the console did not reach the home screen");
        return std::nullopt;
    }
    run(1s); // the events page settles

    QElapsedTimer clock;
    clock.start();
    console.shell()->pushNamed(QStringLiteral("/event_screen"), QVariant::fromValue(EventIdentifier(eventId)));
    const auto shown = [&] {
        auto *screen = console.find<EventScreen>(QStringLiteral("/event_screen"));
        auto *members = console.find<MembersSection>(QStringLiteral("membersSection"));
        return screen && screen->shownEvent() && screen->statistics() && members
            && members->listState() != MembersSection::ListState::Loading;
    };
    if (!console.waitUntil(shown, 120s))
        {
        fail("the event screen did not show the event");
        return std::nullopt;
    }
    console.window().repaint();
    Opening opening;
    opening.openMs = double(clock.nsecsElapsed()) / 1e6;

    opening.stillShare = cpuShare(5s);
    opening.refreshShare = cpuShare(std::chrono::seconds(restSeconds));

    QWidget *back = console.find(QStringLiteral("backControl"));
    if (!back)
        {
        fail("no back control");
        return std::nullopt;
    }
    clock.restart();
    console.click(back);
    if (!console.waitUntil([&] { return console.currentRoute() == QLatin1String("/home_screen"); }, 120s))
        {
        fail("the back control did not close the screen");
        return std::nullopt;
    }
    console.window().repaint();
    opening.backMs = double(clock.nsecsElapsed()) / 1e6;
    return opening;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int longTexts(qint64 eventId, qint64 bytes, int rounds, int restSeconds)
{
    const std::string text = [&] {
        // Words of ordinary length, so that lines break as they would in a real text.
        std::string out;
        const std::string word = "Quorvin ";
        while (qint64(out.size()) < bytes)
            out += word;
        out.resize(size_t(bytes));
        return out;
    }();
    const auto event = [eventId](devserver::BackEnd &backEnd) { return backEnd.eventById(eventId); };
    struct Variant {
        const char *name;
        std::function<void(devserver::BackEnd &)> texts;
    };
    const std::vector<Variant> variants{
        {"texts of the data set", [](devserver::BackEnd &) {}},
        {"a long name", [&](devserver::BackEnd &backEnd) { event(backEnd)->data["name"] = text; }},
        {"long name, address, description and member's name",
         [&](devserver::BackEnd &backEnd) {
             auto *e = event(backEnd);
             e->data["name"] = text;
             e->data["address"] = text;
             e->data["description"] = text;
             if (!e->members.empty())
                 e->members.front()["name"] = text;
         }},
    };
    std::printf("event %lld, long texts of %lld characters, median of %d openings\n", static_cast<long long>(eventId),
                static_cast<long long>(bytes), rounds);
    for (const Variant &variant : variants) {
        std::vector<double> open, still, refresh, back;
        for (int i = 0; i < rounds; ++i) {
            const std::optional<Opening> opening = openOnce(eventId, variant.texts, restSeconds);
            if (!opening)
                return 1;
            open.push_back(opening->openMs);
            still.push_back(opening->stillShare);
            refresh.push_back(opening->refreshShare);
            back.push_back(opening->backMs);
        }
        std::printf("%-52s opening %8.1f ms   at rest %5.2f %% of one core, %5.2f %% with a refresh   back %8.1f ms\n",
                    variant.name, median(open), 100 * median(still), 100 * median(refresh), median(back));
        std::fflush(stdout);
    }
    return 0;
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
    qint64 longTextBytes = 0;
    int rounds = 3;
    int restSeconds = 10;
    bool eventGiven = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--event")) {
            eventId = std::atoll(argv[i + 1]);
            eventGiven = true;
        } else if (!std::strcmp(argv[i], "--long-texts"))
            longTextBytes = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--rest"))
            restSeconds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--idle"))
            idleSeconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--soak"))
            soakSeconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--sample"))
            sampleSeconds = std::max(1, std::atoi(argv[i + 1]));
    }

    if (longTextBytes > 0)
        return longTexts(eventGiven ? eventId : 201, longTextBytes, rounds, restSeconds);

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
