/*
 * Tests the provider container: watched providers rebuild when a source changes while read ones
 * keep their value, invalidations within one event-loop turn collapse into one rebuild, families
 * key their members by argument, and auto-dispose, container disposal, overrides and notify
 * policies each behave as asserted. The module-level providers record their builds and disposals
 * in the global counters and g_log, which init resets before every slot. Pending work runs either
 * through c.flush() or by turning the Qt event loop, and several tests check the state between
 * those two points.
 */
#include <tk/clock.h>
#include <tk/state.h>

#include <QtTest>

#include <memory>

namespace {

int g_builds = 0;         // builds of countedProvider
int g_derivedBuilds = 0;  // builds of derivedProvider
int g_peekBuilds = 0;     // builds of peekProvider
QStringList g_log;        // disposal and build events

// Root value starting at 1; derivedProvider watches it while peekProvider and pageProvider only
// read it, which is the contrast the rebuild tests rely on.
inline const auto sourceProvider = tk::StateProvider<int>([](tk::Ref &) { return 1; });

// Each build takes the next serial n and logs "counted n disposed" when that build is torn down,
// so the log shows which build was dropped.
inline const auto countedProvider = tk::Provider<int>([](tk::Ref &ref) {
    const int n = ++g_builds;
    ref.onDispose([n] { g_log << QStringLiteral("counted %1 disposed").arg(n); });
    return n;
});

inline const auto derivedProvider = tk::Provider<int>([](tk::Ref &ref) {
    ++g_derivedBuilds;
    return ref.watch(sourceProvider) * 10;
});

inline const auto peekProvider = tk::Provider<int>([](tk::Ref &ref) {
    ++g_peekBuilds;
    return ref.read(sourceProvider) * 10;
});

// Value is page*100 plus the source read at build time, e.g. page 1 with source 1 gives 101, and
// with source 5 after a rebuild gives 105.
inline const auto pageProvider = tk::Provider<int>::family<int>([](tk::Ref &ref, int page) {
    g_log << QStringLiteral("page %1 built").arg(page);
    return page * 100 + ref.read(sourceProvider);
});

// Starts at 0; the policy argument decides whether setState with an equal value notifies
// listeners, as notifyPolicy checks.
class Counter : public tk::StateNotifier<int> {
public:
    explicit Counter(tk::Notify policy = defaultPolicy()) : StateNotifier(0, policy) {}
    void increment() { setState(state() + 1); }
};

// Not auto-dispose, so the holder stays in the container without any watcher.
inline const auto keptCounterProvider = tk::StateNotifierProvider<Counter>([](tk::Ref &) { return std::make_shared<Counter>(); });

inline const auto counterProvider = tk::StateNotifierProvider<Counter>::autoDispose([](tk::Ref &ref) {
    ref.onDispose([] { g_log << QStringLiteral("counter disposed"); });
    return std::make_shared<Counter>();
});

// An auto-dispose holder that lives as long as the provider that watches it.
inline const auto switchProvider = tk::StateNotifierProvider<Counter>::autoDispose([](tk::Ref &ref) {
    ref.onDispose([] { g_log << QStringLiteral("switch disposed"); });
    return std::make_shared<Counter>();
});
// Watches the switch's holder, not its state, so increments on the returned Counter rebuild
// nothing, while this kept watcher keeps the auto-dispose switch alive until the container goes.
inline const auto serviceProvider = tk::Provider<std::shared_ptr<Counter>>([](tk::Ref &ref) {
    g_log << QStringLiteral("service built");
    return ref.watch(switchProvider.notifier());
});

struct EventIdentifier {
    qint64 eventId;
};
int g_eventLoads = 0;
// Keyed by the shared pointer itself, so two pointers to equal ids make two members and two loads.
inline const auto eventProvider = tk::Provider<qint64>::autoDisposeFamily<std::shared_ptr<const EventIdentifier>>(
    [](tk::Ref &, std::shared_ptr<const EventIdentifier> id) {
        ++g_eventLoads;
        return id->eventId;
    });

inline const auto storeProvider = tk::Provider<QString>([](tk::Ref &) { return QStringLiteral("unopened box"); });

} // namespace

class TestProviderContainer : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        g_builds = g_derivedBuilds = g_peekBuilds = g_eventLoads = 0;
        g_log.clear();
    }

    void watchRebuildsReadDoesNot()
    {
        tk::ProviderContainer c;
        QCOMPARE(c.read(derivedProvider), 10);
        QCOMPARE(c.read(peekProvider), 10);
        QCOMPARE(c.read(derivedProvider), 10); // kept: built once
        QCOMPARE(g_derivedBuilds, 1);

        // derivedProvider watches the source, so its next read rebuilds to 2*10 = 20; peekProvider
        // keeps its cached 10.
        c.read(sourceProvider.notifier())->setState(2);
        QCOMPARE(c.read(derivedProvider), 20);
        QCOMPARE(c.read(peekProvider), 10);
        QCOMPARE(g_derivedBuilds, 2);
        QCOMPARE(g_peekBuilds, 1);

        // A state provider notifies only on change: setting the same value rebuilds nothing.
        c.read(sourceProvider.notifier())->setState(2);
        c.read(derivedProvider);
        QCOMPARE(g_derivedBuilds, 2);
    }

    void invalidateTwiceInOneTurnRebuildsOnce()
    {
        tk::ProviderContainer c;
        int screenBuilds = 0;
        int seen = 0;
        tk::WatchScope scope(c, [&] {
            ++screenBuilds;
            seen = scope.watch(countedProvider);
        });
        scope.rebuild();
        QCOMPARE(seen, 1);

        // Both calls land in one turn: the first disposes build 1 at once, the second finds
        // nothing new to dispose and schedules no extra rebuild.
        c.invalidate(countedProvider);
        c.invalidate(countedProvider);
        QCOMPARE(g_log, QStringList{"counted 1 disposed"}); // the build is disposed at once...
        QCOMPARE(g_builds, 1);                              // ...and rebuilt after the turn
        // QTRY_COMPARE spins the event loop until the scheduled rebuild has run.
        QTRY_COMPARE(seen, 2);
        // One more turn proves no second rebuild was queued by the duplicate invalidation.
        QCoreApplication::processEvents();
        QCOMPARE(g_builds, 2);
        QCOMPARE(screenBuilds, 2);
        QVERIFY(!c.hasPendingWork());
    }

    void familyInvalidationRebuildsWatchedMembersNowOthersAtNextRead()
    {
        tk::ProviderContainer c;
        tk::WatchScope scope(c, [&] { scope.watch(pageProvider(0)); });
        scope.rebuild();
        QCOMPARE(c.read(pageProvider(1)), 101);
        QCOMPARE(g_log, (QStringList{"page 0 built", "page 1 built"}));

        c.read(sourceProvider.notifier())->setState(5); // read, not watched: no rebuild by itself
        c.invalidate(pageProvider);                     // the whole family
        c.flush();
        // Only the watched member rebuilds on flush: 0*100 + 5 = 5; page 1 rebuilds lazily on its
        // next read to 105.
        QCOMPARE(g_log, (QStringList{"page 0 built", "page 1 built", "page 0 built"}));
        QCOMPARE(c.read(pageProvider(0)), 5);
        QCOMPARE(c.read(pageProvider(1)), 105);
        QCOMPARE(g_log.last(), QStringLiteral("page 1 built"));
        QCOMPARE(g_log.size(), 4);

        c.invalidate(pageProvider(1)); // one member
        c.flush();
        // Page 1 has no watcher, so the flush builds nothing and reading page 0 returns its cached
        // value.
        QCOMPARE(g_log.size(), 4);
        c.read(pageProvider(0));
        QCOMPARE(g_log.size(), 4);
    }

    void familyKeyedByValueOrByIdentity()
    {
        tk::ProviderContainer c;
        QCOMPARE(c.read(pageProvider(3)), 301);
        QCOMPARE(c.read(pageProvider(3)), 301);
        QCOMPARE(g_log, QStringList{"page 3 built"}); // equal arguments: one member

        auto first = std::make_shared<const EventIdentifier>(EventIdentifier{7});
        auto second = std::make_shared<const EventIdentifier>(EventIdentifier{7});
        tk::WatchScope scope(c, [&] {
            scope.watch(eventProvider(first));
            scope.watch(eventProvider(first));
            scope.watch(eventProvider(second));
        });
        scope.rebuild();
        QCOMPARE(g_eventLoads, 2); // same id, two objects: two members, two loads
        QVERIFY(c.exists(eventProvider(first)));
        // A fresh pointer with the same id was never watched, so the container has no member for
        // it.
        QVERIFY(!c.exists(eventProvider(std::make_shared<const EventIdentifier>(EventIdentifier{7}))));
    }

    void autoDisposeReleasesWhenUnwatchedAndStartsFresh()
    {
        tk::ProviderContainer c;
        // Held in a unique_ptr so the scope can be destroyed partway through to remove the last
        // watcher.
        auto scope = std::make_unique<tk::WatchScope>(c, [] {});
        scope->watch(counterProvider);
        c.read(counterProvider.notifier())->increment();
        QCOMPARE(c.read(counterProvider), 1);

        // A rebuild in the same turn that watches it again keeps it.
        auto *s = scope.get();
        // Rebuilding and watching again before the flush keeps the member watched, so it is
        // neither disposed nor reset.
        s->rebuild();
        s->watch(counterProvider);
        c.flush();
        QCOMPARE(c.read(counterProvider), 1);
        QVERIFY(g_log.isEmpty());

        // The last watcher goes: released after the turn, not at once.
        auto holder = c.read(counterProvider.notifier());
        scope.reset();
        QVERIFY(c.exists(counterProvider));
        // Release is deferred: it happens only once the event loop turns.
        QCoreApplication::processEvents();
        QVERIFY(!c.exists(counterProvider));
        QCOMPARE(g_log, QStringList{"counter disposed"});
        QVERIFY(!holder->mounted());

        // Read without a watcher (an action's progress holder): fresh, then released again.
        QCOMPARE(c.read(counterProvider), 0);
        QVERIFY(c.exists(counterProvider));
        c.flush();
        QVERIFY(!c.exists(counterProvider));
    }

    void autoDisposeDependencyLivesAsLongAsItsWatcher()
    {
        tk::ProviderContainer c;
        // The service is kept and not auto-dispose, so its watch on the switch holder keeps
        // switchProvider in the container after flush.
        auto service = c.read(serviceProvider);
        c.flush();
        QVERIFY(c.exists(switchProvider));
        service->increment(); // the service only holds the switch: nothing rebuilds
        c.flush();
        QCOMPARE(g_log, QStringList{"service built"});
        // Only disposing the container releases the switch; the service registered no disposal
        // callback, so only the switch logs.
        c.dispose();
        QCOMPARE(g_log, (QStringList{"service built", "switch disposed"}));
    }

    void lifetimeEndsWithTheContainer()
    {
        auto c = std::make_unique<tk::ProviderContainer>();
        // The weak pointer expires when the container is destroyed; after dispose() it expires
        // too, and lifetime() then hands out an already expired pointer.
        const std::weak_ptr<const void> alive = c->lifetime();
        QVERIFY(!alive.expired());
        c.reset();
        QVERIFY(alive.expired());

        tk::ProviderContainer disposed;
        const std::weak_ptr<const void> token = disposed.lifetime();
        disposed.dispose();
        QVERIFY(token.expired());
        QVERIFY(disposed.lifetime().expired());
    }

    void notifyPolicy_data()
    {
        QTest::addColumn<tk::Notify>("policy");
        QTest::addColumn<int>("sameValueNotifications");
        // Counter starts at 0, so two setState(0) calls are same-value publications: none notify
        // under OnChange, both under Always.
        QTest::newRow("on change") << tk::Notify::OnChange << 0;
        QTest::newRow("every publication") << tk::Notify::Always << 2;
    }
    void notifyPolicy()
    {
        QFETCH(tk::Notify, policy);
        QFETCH(int, sameValueNotifications);
        Counter counter(policy);
        QList<QPair<int, int>> seen;
        counter.addListener([&](const int &previous, const int &next) { seen << qMakePair(previous, next); });
        counter.setState(0);
        counter.setState(0);
        QCOMPARE(seen.size(), sameValueNotifications);
        seen.clear();
        // A real change notifies under both policies with previous 0 and next 1.
        counter.increment();
        QCOMPARE(seen, (QList<QPair<int, int>>{{0, 1}}));
    }

    void listenAndWatchOfTheHolder()
    {
        tk::ProviderContainer c;
        QList<int> changes;
        auto subscription = c.listen(keptCounterProvider, [&](const int *previous, const int &next) {
            // A call without a previous value would be recorded as -1; the expected lists contain
            // none.
            changes << (previous ? *previous : -1) << next;
        });
        int screenBuilds = 0;
        tk::WatchScope scope(c, [&] {
            ++screenBuilds;
            scope.watch(keptCounterProvider.notifier()); // the holder only
        });
        scope.rebuild();

        auto counter = c.read(keptCounterProvider.notifier());
        counter->increment();
        counter->increment();
        // Two increments give the pairs (0,1) and (1,2).
        QCOMPARE(changes, (QList<int>{0, 1, 1, 2}));
        c.flush();
        QCOMPARE(screenBuilds, 1); // state changes do not rebuild a watcher of the holder

        // Invalidation builds a new holder: the watcher of the holder rebuilds, the listener sees
        // 2 to 0, and the old Counter is unmounted.
        c.invalidate(keptCounterProvider); // a new holder
        c.flush();
        QCOMPARE(screenBuilds, 2);
        QCOMPARE(c.read(keptCounterProvider), 0);
        QVERIFY(!counter->mounted());
        QCOMPARE(changes.mid(4), (QList<int>{2, 0}));

        subscription.close();
        // After close the listener gets nothing, so the list stays at six entries.
        c.read(keptCounterProvider.notifier())->increment();
        QCOMPARE(changes.size(), 6);
    }

    void overrideReplacesBody()
    {
        tk::ProviderContainer c{storeProvider.overrideWithValue(QStringLiteral("opened box"))};
        QCOMPARE(c.read(storeProvider), QStringLiteral("opened box"));
        tk::ProviderContainer plain;
        QCOMPARE(plain.read(storeProvider), QStringLiteral("unopened box"));
    }

    void disposeReleasesEverythingAndRefusesUse()
    {
        auto c = std::make_unique<tk::ProviderContainer>();
        tk::WatchScope scope(*c, [] {});
        scope.watch(countedProvider);
        scope.watch(counterProvider);
        c->dispose();
        QCOMPARE(g_log, (QStringList{"counter disposed", "counted 1 disposed"})); // latest first
        // A disposed container throws StateError on read and on watch through a scope.
        QVERIFY_THROWS_EXCEPTION(tk::StateError, c->read(countedProvider));
        QVERIFY_THROWS_EXCEPTION(tk::StateError, scope.watch(countedProvider));
        c.reset(); // the scope outlives its container harmlessly
    }

    void cycleIsAnError()
    {
        // The static pointer lets selfish refer to loop, declared after it; it is set before the
        // container reads anything, so reading loop goes loop to selfish to loop and throws
        // StateError.
        static tk::Provider<int> *other = nullptr;
        static const auto selfish = tk::Provider<int>([](tk::Ref &ref) { return ref.read(*other); });
        static auto loop = tk::Provider<int>([](tk::Ref &ref) { return ref.watch(selfish); });
        other = &loop;
        tk::ProviderContainer c;
        QVERIFY_THROWS_EXCEPTION(tk::StateError, c.read(loop));
    }

    void idleScopeSchedulesNothing()
    {
        // The manual clock, installed for this scope, lets the test count timers: watching 22
        // providers and turning the loop leaves no pending work and no timer.
        tk::ManualClock clock;
        tk::ScopedClock scoped(clock);
        tk::ProviderContainer c;
        tk::WatchScope scope(c, [&] {
            scope.watch(derivedProvider);
            scope.watch(counterProvider);
            for (int i = 0; i < 20; ++i)
                scope.watch(pageProvider(i));
        });
        scope.rebuild();
        QCoreApplication::processEvents();
        QVERIFY(!c.hasPendingWork());
        QCOMPARE(clock.pendingTimers(), 0);
    }
};

QTEST_GUILESS_MAIN(TestProviderContainer)
#include "tst_provider_container.moc"
