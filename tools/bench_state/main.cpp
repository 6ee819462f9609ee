// Measures provider reads and notifications, and counts heap allocations per notification through
// a replaced global operator new (this program only). Build the release preset for figures.
#include <tk/clock.h>
#include <tk/state.h>

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
// Counts calls to the replaced operator new, but only while g_counting is set, so allocations made
// during setup fall outside each measured loop.
long g_allocations = 0;
bool g_counting = false;
} // namespace

// A zero size is rounded up to 1 byte, because malloc(0) may return null and a null here would be
// thrown as bad_alloc although the request was legal.
void *operator new(std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Both the plain and the sized delete release with std::free, pairing with the malloc in operator
// new above.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

class Cell : public tk::StateNotifier<QString> {
public:
    Cell() : StateNotifier(QString(), tk::Notify::Always) {}
};

inline const auto plainProvider = tk::Provider<int>([](tk::Ref &) { return 7; });
inline const auto memberProvider = tk::Provider<int>::family<int>([](tk::Ref &, int i) { return i; });
inline const auto cellProvider = tk::StateNotifierProvider<Cell>::family<int>([](tk::Ref &, int) { return std::make_shared<Cell>(); });
inline const auto intCellProvider = tk::StateProvider<int>([](tk::Ref &) { return 0; });

using Steady = std::chrono::steady_clock;

// Mean nanoseconds per iteration, from the steady-clock time since start divided by count:
// 2,000,000 reads taking 50 ms give 25 ns.
double nsPer(Steady::time_point start, long count)
{
    return std::chrono::duration<double, std::nano>(Steady::now() - start).count() / double(count);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kMembers = 200;
    constexpr int kNotifications = 1000;
    constexpr long kReads = 2'000'000;

    tk::ProviderContainer container;
    long sink = 0;

    // This first read, outside the timing, creates the provider's value, so the loop below
    // measures only reads of an existing value.
    container.read(plainProvider);
    auto start = Steady::now();
    for (long i = 0; i < kReads; ++i)
        sink += container.read(plainProvider);
    const double readNs = nsPer(start, kReads);

    // All 200 members are created before timing; the loop then cycles i % 200, so each key is read
    // 10,000 times.
    for (int i = 0; i < kMembers; ++i)
        container.read(memberProvider(i));
    start = Steady::now();
    for (long i = 0; i < kReads; ++i)
        sink += container.read(memberProvider(int(i % kMembers)));
    const double familyReadNs = nsPer(start, kReads);

    // A screen that watches 200 family members; each notification is followed by its rebuild.
    int rebuilds = 0;
    // Each rebuild reads all 200 cells and adds their text lengths to sink, so the watched values
    // are really used.
    tk::WatchScope screen(container, [&] {
        ++rebuilds;
        for (int i = 0; i < kMembers; ++i)
            sink += screen.watch(cellProvider(i)).size();
    });
    screen.rebuild();
    std::vector<std::shared_ptr<Cell>> cells;
    for (int i = 0; i < kMembers; ++i)
        cells.push_back(container.read(cellProvider(i).notifier()));
    container.flush();
    for (int warm = 0; warm < 3; ++warm) { // let the container's lists reach their working size
        cells[0]->setState(QString());
        container.flush();
    }

    // The new texts are built before counting starts, so QString::number's own allocations stay
    // out of the figure; each is moved into its cell below.
    std::vector<QString> values;
    for (int i = 0; i < kNotifications; ++i)
        values.push_back(QString::number(i)); // the new values, made before counting

    g_allocations = 0;
    g_counting = true;
    start = Steady::now();
    for (int i = 0; i < kNotifications; ++i) {
        // i % kMembers spreads the 1000 notifications over all 200 cells, five per cell, each
        // followed by a flush.
        cells[i % kMembers]->setState(std::move(values[i]));
        container.flush();
    }
    const double notifyRebuildNs = nsPer(start, kNotifications);
    g_counting = false;
    const long screenAllocations = g_allocations;

    // Notification alone (one holder, one watcher, no rebuild in between).
    auto counter = container.read(intCellProvider.notifier());
    int heard = 0;
    // heard counts listener calls; it feeds the exit status so the listener's work is observable.
    auto subscription = container.listen(intCellProvider, [&](const int &) { ++heard; });
    g_allocations = 0;
    g_counting = true;
    start = Steady::now();
    for (long i = 1; i <= kReads; ++i)
        counter->setState(int(i));
    const double notifyNs = nsPer(start, kReads);
    g_counting = false;
    const long listenAllocations = g_allocations;

    std::printf("read (plain provider)            %8.1f ns\n", readNs);
    std::printf("read (family member, int key)    %8.1f ns\n", familyReadNs);
    std::printf("notify (state change, 1 listener) %7.1f ns, %ld allocations in %ld\n", notifyNs, listenAllocations, kReads);
    std::printf("notify + rebuild of a screen watching %d members: %.1f ns per notification\n", kMembers, notifyRebuildNs);
    std::printf("  allocations during %d notifications: %ld (%.3f per notification); rebuilds: %d\n", kNotifications,
                screenAllocations, double(screenAllocations) / kNotifications, rebuilds);
    std::printf("pending clock timers when idle: %d\n", tk::Clock::current().pendingTimers());
    // Returning a value that depends on sink and heard gives the measured loops an observable
    // result; the status is 1 only when both hold exactly these values.
    return sink == 42 && heard == 0 ? 1 : 0;
}
