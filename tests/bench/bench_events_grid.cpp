// Scrolls the events page of the whole console (tools/app_harness) over a large data set of the
// development back end from top to bottom, offscreen, one frame per step, and prints the frame
// time median and 99th percentile, the resident memory along the way and at its peak, and what the
// grid built. A frame is 16 ms on the manual clock (the list's waits, the placeholders' shimmer and
// the badges' pulse run on it), one scroll step, and the event loop until nothing is pending: the
// answers that arrived, the cells and cards they rebuild, the window's paint and the deletion of
// the cells that left. The back end runs in this process; the time it spends answering is taken
// out of the frames (it stands for another machine).
//
//   bench_events_grid --data FILE [--step N]      (tests/bench/run-events-grid makes FILE)

#include "app_harness.h"

#include "core/widgets/custom_network_image.h"
#include "core/widgets/custom_shimmer.h"
#include "features/events/events_screen.h"
#include "widget/event_card_full_photo.h"

#include <back_end.h>

#include <tk/shell/shell.h>
#include <tk/views/layout.h>
#include <tk/views/lazy_grid_view.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using harness::AppHarness;
using std::chrono::milliseconds;

constexpr milliseconds kFrame{16};
const QString kRoute = QStringLiteral("/bench/events");

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

double currentRssMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

double percentile(const std::vector<double> &sorted, double share)
{
    const auto at = size_t(std::min<double>(double(sorted.size() - 1), share * double(sorted.size() - 1) + 0.5));
    return sorted[at];
}

// Answers through the back end and keeps the time it took.
class TimedBackEnd : public devserver::RouteHandler {
public:
    explicit TimedBackEnd(devserver::BackEnd &backEnd) : m_backEnd(backEnd) {}
    qint64 nanoseconds = 0;
    int answers = 0;
    std::optional<devserver::DevReply> handle(const devserver::DevRequest &request) override
    {
        QElapsedTimer timer;
        timer.start();
        std::optional<devserver::DevReply> reply = m_backEnd.handle(request);
        nanoseconds += timer.nsecsElapsed();
        ++answers;
        return reply;
    }

private:
    devserver::BackEnd &m_backEnd;
};

void runLoop()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QString data;
    int step = 24;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--step") && i + 1 < argc)
            step = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--data") && i + 1 < argc)
            data = QString::fromLocal8Bit(argv[++i]);
    }
    if (data.isEmpty()) {
        std::fprintf(stderr, "usage: bench_events_grid --data FILE [--step N]\n");
        return 2;
    }
    QApplication application(argc, argv);
    const double startRss = currentRssMb();

    AppHarness::Options options;
    options.dataFile = data;
    AppHarness app(options);
    auto backEnd = std::make_shared<TimedBackEnd>(app.server().server()->backEnd());
    app.server().server()->addRouteHandler(backEnd);
    if (!app.startAt(QStringLiteral("/home_screen"), {.staff = harness::Staff::complete})) {
        std::fprintf(stderr, "the console did not start: %s\n", qPrintable(app.failure()));
        return 1;
    }
    // The page where the home screen puts it: right of the side bar and its divider.
    app.shell()->addRoute({kRoute, [] {
                               auto *frame = new QWidget;
                               frame->setLayout(tk::row({tk::box({251, 720}), tk::expanded(new EventsScreen)}));
                               return frame;
                           }});
    if (!app.open(kRoute))
        return 1;
    auto *screen = app.shell()->currentWidget()->findChild<EventsScreen *>();
    app.advance(milliseconds(600));
    const bool loaded = app.waitUntil(
        [&] {
            return screen->grid() && screen->findChildren<CustomShimmer *>().isEmpty()
                && screen->findChildren<EventCardFullPhoto *>().size() > 0;
        },
        milliseconds(20000));
    if (!loaded) {
        std::fprintf(stderr, "the grid did not load\n");
        return 1;
    }
    tk::LazyGridView *grid = screen->grid();
    const int events = grid->itemCount();
    app.advance(milliseconds(1000));
    const double loadedRss = currentRssMb();

    QScrollBar *bar = grid->verticalScrollBar();
    std::vector<double> frames;
    std::vector<std::pair<int, double>> memory; // (first event in view, resident MB)
    int mostCells = 0;
    int nextSample = 0;
    QElapsedTimer timer;
    for (int value = 0;; value = std::min(value + step, bar->maximum())) {
        const qint64 serverBefore = backEnd->nanoseconds;
        timer.start();
        app.clock()->advance(kFrame);
        bar->setValue(value);
        runLoop();
        const qint64 spent = timer.nsecsElapsed() - (backEnd->nanoseconds - serverBefore);
        frames.push_back(double(spent) / 1e6);
        mostCells = std::max(mostCells, int(grid->builtCount()));
        const std::vector<int> shown = grid->builtIndexes();
        if (!shown.empty() && shown.front() >= nextSample) {
            memory.emplace_back(shown.front(), currentRssMb());
            nextSample += events / 10;
        }
        if (value == bar->maximum())
            break;
    }
    // The last pages and pictures arrive.
    app.advance(milliseconds(1000));
    app.waitUntil([&] { return screen->findChildren<CustomShimmer *>().isEmpty(); }, milliseconds(5000));
    memory.emplace_back(events, currentRssMb());

    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    std::printf("events page, %d events, grid %dx%d (cells %.0f px square), %d px per frame\n", events,
                grid->viewport()->width(), grid->viewport()->height(), grid->cellSize().width(), step);
    std::printf("frames %zu: median %.3f ms, p99 %.3f ms, max %.3f ms (back end's answers, %d, %.0f ms in all, "
                "taken out)\n",
                frames.size(), percentile(sorted, 0.5), percentile(sorted, 0.99), sorted.back(), backEnd->answers,
                double(backEnd->nanoseconds) / 1e6);
    std::printf("cells alive at most %d, cards alive now %lld, network pictures alive now %lld\n", mostCells,
                qlonglong(screen->findChildren<EventCardFullPhoto *>().size()),
                qlonglong(screen->findChildren<CustomCachedNetworkImage *>().size()));
    std::printf("resident memory: %.1f MB before the console, %.1f MB with the first page shown\n", startRss, loadedRss);
    std::printf("resident memory by the first event in view:");
    for (const auto &[first, mb] : memory)
        std::printf(" %d: %.1f MB;", first, mb);
    std::printf("\npeak RSS %.1f MB\n", peakRssMb());
    return 0;
}
