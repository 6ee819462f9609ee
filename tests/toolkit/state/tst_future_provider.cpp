#include <tk/clock.h>
#include <tk/completer.h>
#include <tk/state.h>

#include <QtTest>

#include <deque>
#include <memory>

using namespace std::chrono_literals;

namespace {

struct BackendError : std::runtime_error {
    int code;
    explicit BackendError(int c) : std::runtime_error("backend failed"), code(c) {}
};

// A fake back end: each request waits until the test answers it; a negative answer fails.
struct Backend {
    struct Request {
        int page;
        tk::Completer<int> answer;
    };
    std::deque<Request> pending;
    int requests = 0;

    tk::Completer<int> request(int page)
    {
        ++requests;
        pending.push_back({page, {}});
        return pending.back().answer;
    }
    void answer(int value)
    {
        auto request = pending.front();
        pending.pop_front();
        request.answer.complete(value);
    }
};
Backend g_backend;
QStringList g_log;

QCoro::Task<int> fetch(int page)
{
    const int value = co_await g_backend.request(page);
    if (value < 0)
        throw BackendError(value);
    co_return value;
}

inline const auto queryProvider = tk::StateProvider<int>([](tk::Ref &) { return 0; });

// A page: watches the query, then asks the back end.
inline const auto pageProvider = tk::FutureProvider<int>::family<int>([](tk::Ref &ref, int page) -> QCoro::Task<int> {
    const int query = ref.watch(queryProvider);
    const int value = co_await fetch(page);
    co_return value + query;
});

// An item lookup over page 0, as the list cells use it; entries past the page's end are errors.
inline const auto itemProvider = tk::Provider<tk::AsyncValue<int>>::family<int>([](tk::Ref &ref, int index) {
    return ref.watch(pageProvider(0)).whenData([index](int count) {
        if (index >= count)
            throw std::out_of_range("index past the page");
        return index;
    });
});

// A screen's load that leaves traces of everything it does after its wait.
bool g_sideEffect = false;
inline const auto screenLoadProvider = tk::FutureProvider<int>::autoDispose([](tk::Ref &ref) -> QCoro::Task<int> {
    ref.onDispose([] { g_log << QStringLiteral("disposed"); });
    const int value = co_await fetch(-100);
    ref.read(queryProvider); // throws StateError "Cancelled" once the build is disposed
    g_sideEffect = true;
    g_log << QStringLiteral("finished");
    co_return value;
});

inline const auto keptLoadProvider = tk::FutureProvider<int>([](tk::Ref &ref) -> QCoro::Task<int> {
    const bool cancelledSoFar = ref.cancellation().isCancelled();
    const int value = co_await fetch(0);
    g_log << QStringLiteral("answer %1 mounted %2 cancelled %3")
                 .arg(value)
                 .arg(ref.mounted())
                 .arg(ref.cancellation().isCancelled() && !cancelledSoFar);
    co_return value;
});

// A page that waits out the debounce before it asks the back end.
inline const auto debouncedPageProvider = tk::FutureProvider<int>::family<int>([](tk::Ref &ref, int page) -> QCoro::Task<int> {
    try {
        co_await ref.debounce();
    } catch (const tk::StateError &e) {
        g_log << QStringLiteral("page %1: %2").arg(page).arg(QString::fromUtf8(e.what()));
        throw;
    }
    g_log << QStringLiteral("page %1 requested at %2").arg(page).arg(tk::Clock::current().now().toString("ss.zzz"));
    co_return co_await fetch(page);
});

QString describe(const tk::AsyncValue<int> &v)
{
    QString s = v.when([](int value) { return QStringLiteral("data %1").arg(value); },
                       [](std::exception_ptr) { return QStringLiteral("error"); },
                       [] { return QStringLiteral("loading"); });
    if (v.isRefreshing())
        s += QStringLiteral(" refreshing");
    if (v.isReloading())
        s += QStringLiteral(" reloading");
    if (v.kind() == tk::AsyncValue<int>::Kind::Loading && v.valueOrNull())
        s += QStringLiteral(" carrying %1").arg(*v.valueOrNull());
    return s;
}

} // namespace

class TestFutureProvider : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        g_backend = {};
        g_log.clear();
        g_sideEffect = false;
    }
    void cleanup()
    {
        // Answer what is left so that every body ends (their builds are gone: nothing is kept).
        while (!g_backend.pending.empty())
            g_backend.answer(0);
    }

    void refreshKeepsPreviousReloadCarriesIt()
    {
        tk::ProviderContainer c;
        QStringList seen; // what the screen was shown, one entry per rebuild
        tk::WatchScope scope(c, [&] { seen << describe(scope.watch(pageProvider(0))); });
        scope.rebuild();
        g_backend.answer(3);
        c.flush();

        c.invalidate(pageProvider); // refresh: keeps presenting 3
        c.flush();
        g_backend.answer(4);
        c.flush();

        c.read(queryProvider.notifier())->setState(10); // reload: loading, 4 carried
        c.flush();
        g_backend.answer(5);
        c.flush();

        c.invalidate(pageProvider(0)); // a failed refresh: the error replaces the value
        c.flush();
        g_backend.answer(-7);
        c.flush();

        QCOMPARE(seen, (QStringList{"loading", "data 3", "data 3 refreshing", "data 4", "loading reloading carrying 4",
                                    "data 15", "data 15 refreshing", "error"}));
        const auto &page = c.read(pageProvider(0));
        QVERIFY(!page.hasValue());
        QVERIFY(!page.isLoading());
        QCOMPARE(page.errorText(), QStringLiteral("backend failed"));
        QCOMPARE(page.errorAs<BackendError>()->code, -7);
        QVERIFY(!page.errorAs<tk::StateError>());
        QCOMPARE(g_backend.requests, 4);
    }

    void derivedValuesFollowThePage()
    {
        tk::ProviderContainer c;
        QStringList cells;
        tk::WatchScope scope(c, [&] {
            cells.clear();
            for (int i = 0; i < 3; ++i) {
                const auto &item = scope.watch(itemProvider(i));
                cells << (item.hasError() ? QStringLiteral("error") : describe(item));
            }
        });
        scope.rebuild();
        QCOMPARE(cells, (QStringList{"loading", "loading", "loading"}));
        g_backend.answer(2); // page 0 has two entries
        c.flush();
        QCOMPARE(cells, (QStringList{"data 0", "data 1", "error"}));
        c.invalidate(pageProvider);
        c.flush();
        QCOMPARE(cells, (QStringList{"data 0 refreshing", "data 1 refreshing", "error"}));
        QCOMPARE(g_backend.requests, 2); // one request for the page, whatever the number of cells
    }

    void disposalDuringBodyDiscardsResult()
    {
        tk::ProviderContainer c;
        int notifications = 0;
        {
            tk::WatchScope scope(c, [] {});
            QVERIFY(scope.watch(screenLoadProvider).isLoading());
            auto subscription = c.listen(screenLoadProvider, [&](const tk::AsyncValue<int> &) { ++notifications; });
            subscription.close();
        } // the screen closes while the load waits
        c.flush();
        QVERIFY(!c.exists(screenLoadProvider));
        QCOMPARE(g_log, QStringList{"disposed"});

        g_backend.answer(1); // the late answer resumes the body of a disposed build
        QVERIFY(!g_sideEffect);
        QCOMPARE(g_log, QStringList{"disposed"});
        QCOMPARE(notifications, 0);
        QVERIFY(!c.exists(screenLoadProvider));
        QVERIFY(!c.hasPendingWork());
    }

    void lateAnswerOfAnInvalidatedBuildIsDropped()
    {
        tk::ProviderContainer c;
        tk::WatchScope scope(c, [&] { scope.watch(keptLoadProvider); });
        scope.rebuild();
        c.invalidate(keptLoadProvider);
        c.flush(); // second build waiting as well
        QCOMPARE(g_backend.pending.size(), std::size_t(2));
        auto second = g_backend.pending.back();
        g_backend.pending.pop_back();
        second.answer.complete(2);
        QCOMPARE(describe(c.read(keptLoadProvider)), QStringLiteral("data 2"));
        g_backend.answer(1); // the first build answers last
        QCOMPARE(describe(c.read(keptLoadProvider)), QStringLiteral("data 2"));
        QCOMPARE(g_log, (QStringList{"answer 2 mounted 1 cancelled 0", "answer 1 mounted 0 cancelled 1"}));
    }

    void debounceCancelsTheEarlierBuild()
    {
        tk::ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(12, 0, 0)));
        tk::ScopedClock scoped(clock);
        tk::ProviderContainer c;
        QStringList seen;
        tk::WatchScope scope(c, [&] { seen << describe(scope.watch(debouncedPageProvider(0))); });
        scope.rebuild();
        clock.advance(499ms);
        QCOMPARE(g_backend.requests, 0);
        clock.advance(1ms);
        QCOMPARE(g_log, QStringList{"page 0 requested at 00.500"});
        g_backend.answer(1);
        c.flush();

        c.invalidate(debouncedPageProvider);
        c.flush();
        clock.advance(200ms);
        c.invalidate(debouncedPageProvider); // within 500 ms of the first
        c.flush();
        clock.advance(499ms);
        QCOMPARE(g_backend.requests, 1);
        clock.advance(1ms);
        QCOMPARE(g_backend.requests, 2); // one request for the two invalidations
        g_backend.answer(2);
        c.flush();

        QCOMPARE(g_log, (QStringList{"page 0 requested at 00.500", "page 0: Cancelled", "page 0 requested at 01.200"}));
        QCOMPARE(seen, (QStringList{"loading", "data 1", "data 1 refreshing", "data 2"})); // "Cancelled" never shown
        QCOMPARE(clock.pendingTimers(), 0);

        // Dropped while waiting: fails "Cancelled" and leaves no timer behind.
        c.invalidate(debouncedPageProvider);
        c.flush();
        QCOMPARE(clock.pendingTimers(), 1);
        c.dispose();
        QCOMPARE(g_log.last(), QStringLiteral("page 0: Cancelled"));
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void overrideWithValueIsReadyAtOnce()
    {
        static const auto remote = tk::FutureProvider<int>([](tk::Ref &) { return fetch(0); });
        tk::ProviderContainer c{remote.overrideWithValue(42)};
        QCOMPARE(describe(c.read(remote)), QStringLiteral("data 42"));
        QCOMPARE(g_backend.requests, 0);
    }
};

QTEST_GUILESS_MAIN(TestFutureProvider)
#include "tst_future_provider.moc"
