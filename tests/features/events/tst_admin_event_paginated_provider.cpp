/*
 * Tests the provider chain behind the admin events grid against a fake back end. A total provider
 * waits 500 ms, fetches page 1 and records the page size in the shared adminEventsPerPage.
 * Per-index providers then fetch only the page that holds their index, each after its own wait.
 * EventsBackEnd builds each page on demand, counts requests by page, and can fail or shorten
 * chosen pages. init gives every test a fresh back end and a zero page size, and cleanup tears the
 * fixture down.
 */
#include "core/providers/paged_item_lookup.h"
#include "core/services/events/events_service.h"
#include "features/events/providers/admin_event_paginated_provider.h"

#include "paging_totals.h"

#include <tk/clock.h>

#include <QtTest>

#include <map>
#include <set>

#include "fake_back_end_fixture.h"
#include "model_fixtures.h"

using namespace std::chrono_literals;

namespace {

// A back end holding `total` administered events, `perPage` to a page; ids from 1 (only the rows
// of the page asked for are made, so the total may be any integer).
struct EventsBackEnd {
    // A qint64 so that reported totals beyond int can be served; rows are never made for the whole
    // total.
    qint64 total = 25;
    int perPage = 10;
    // Zero-based; -1 shortens no page.
    int shortPage = -1; // index of a page answered with one entry fewer
    // Zero-based, compared with page - 1, so {0} fails the request for "page" 1.
    std::set<int> failingPages;
    std::map<int, int> requestsPerPage; // by "page" (from 1)

    // A request without "page" counts under page 0. Rows run from (page-1)*perPage: with total 25,
    // page 3 starts at 20 and gives ids 21 to 25. Past the end the count is zero or negative, so
    // the loop makes no rows.
    HttpResponse answer(const FakeHttpService::Call &call)
    {
        int page = 0;
        for (const auto &[key, value] : call.query)
            if (key == QLatin1String("page"))
                page = value.text().toInt();
        // Counted before a failure is thrown, so failed requests also appear in requestsPerPage.
        ++requestsPerPage[page];
        if (failingPages.contains(page - 1))
            throw FakeHttpService::refusal(500);
        Json rows = Json::array();
        const qint64 first = qint64(page - 1) * perPage;
        qint64 count = std::min<qint64>(perPage, total - first);
        // The meta still reports the full per_page. With shortPage 0 and perPage 10, page 1 holds
        // ids 1 to 9 only.
        if (page - 1 == shortPage)
            --count;
        for (qint64 i = 0; i < count; ++i)
            rows.push_back(fixtures::patched(fixtures::listRow(), "id", QByteArray::number(first + i + 1)));
        Json meta = fixtures::metaBlock();
        meta["per_page"] = perPage;
        meta["total"] = total;
        meta["current_page"] = page;
        return FakeHttpService::answer(200, Json{{"data", rows}, {"meta", meta}});
    }
};

// Reduces the three states of an item to one string so that tests can compare whole lists.
QString describe(const tk::AsyncValue<EventModel> &item)
{
    return item.when([](const EventModel &e) { return QStringLiteral("event %1").arg(e.id()); },
                     [&](std::exception_ptr) { return QStringLiteral("error"); }, [] { return QStringLiteral("loading"); });
}

} // namespace

class TestAdminEventPaginatedProvider : public QObject, private FakeBackEndFixture {
    Q_OBJECT
    EventsBackEnd backEnd;

private slots:
    void init()
    {
        backEnd = EventsBackEnd();
        setUp([this](const FakeHttpService::Call &call) { return backEnd.answer(call); });
        // adminEventsPerPage is assigned here and keeps its value across tests, so each test
        // starts from 0, meaning not known.
        adminEventsPerPage = 0;
    }
    void cleanup()
    {
        tearDown();
    }

    void pagesAreFetchedWhenTheirItemsAreShown()
    {
        QList<int> shown; // list indexes on screen
        QStringList items;
        tk::AsyncValue<int> total;
        tk::WatchScope screen(*container, [&] {
            total = screen.watch(totalAdminEventsProvider);
            items.clear();
            if (total.kind() == tk::AsyncValue<int>::Kind::Data)
                for (int index : shown)
                    items << describe(screen.watch(adminEventAtIndexProvider(index)));
        });
        screen.rebuild();
        // No request before the 500 ms wait ends; the next millisecond sends exactly one.
        wait(499ms);
        QVERIFY(http->calls.empty());
        wait(1ms);
        QCOMPARE(http->calls.size(), 1u);
        QCOMPARE(http->calls[0].path, QStringLiteral("/v1/events/admin"));
        QCOMPARE(backEnd.requestsPerPage, (std::map<int, int>{{1, 1}}));
        QCOMPARE(total.requireValue(), 25);
        QCOMPARE(adminEventsPerPage, 10);

        // Both indexes lie on page 1, which is already held, so nothing new is fetched.
        shown = {0, 9};
        screen.rebuild();
        QCOMPARE(items, (QStringList{"event 1", "event 10"}));
        QCOMPARE(backEnd.requestsPerPage.size(), 1u);

        // Indexes 10 and 19 share page 2 and make one request; index 24 needs page 3.
        shown = {10, 19, 24};
        screen.rebuild();
        QCOMPARE(items, (QStringList{"loading", "loading", "loading"}));
        wait(500ms);
        QCOMPARE(items, (QStringList{"event 11", "event 20", "event 25"})); // 24 is entry 4 of page 2
        QCOMPARE(backEnd.requestsPerPage, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
    }

    // A burst of invalidations costs one request per watched page; the screen never sees "Cancelled".
    void invalidationsWithinTheWaitCostOneRequest()
    {
        QStringList seen;
        tk::WatchScope screen(*container, [&] { seen << describe(screen.watch(adminEventAtIndexProvider(12))); });
        adminEventsPerPage = 10;
        screen.rebuild();
        wait(500ms);
        QCOMPARE(seen.last(), QStringLiteral("event 13"));
        seen.clear();
        // The second invalidation, 200 ms later, restarts the wait: 499 ms after it page 2 has
        // still been asked once, and one more millisecond sends the second request. No timer is
        // left pending afterwards.
        container->invalidate(paginatedAdminEventsProvider);
        container->flush();
        wait(200ms);
        container->invalidate(paginatedAdminEventsProvider);
        container->flush();
        wait(499ms);
        QCOMPARE(backEnd.requestsPerPage[2], 1);
        wait(1ms);
        QCOMPARE(backEnd.requestsPerPage[2], 2);
        QVERIFY(!seen.contains(QStringLiteral("error")));
        QCOMPARE(seen.last(), QStringLiteral("event 13"));
        QCOMPARE(clock->pendingTimers(), 0);
    }

    void itemErrorsStayWithTheirItem_data()
    {
        QTest::addColumn<int>("perPage"); // what the lookup finds
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        // Page 1 is shortened to 9 rows, so index 9 has no row there and only that item fails.
        QTest::newRow("past the end of a short page") << 10 << 9 << "error";
        QTest::newRow("inside the short page") << 10 << 8 << "event 9";
        // With no page size known, an index cannot be mapped to a page and the item fails.
        QTest::newRow("per page not known yet") << 0 << 3 << "error";
    }
    void itemErrorsStayWithTheirItem()
    {
        QFETCH(int, perPage);
        QFETCH(int, index);
        QFETCH(QString, expected);
        backEnd.shortPage = 0;
        adminEventsPerPage = perPage;
        QString item;
        tk::WatchScope screen(*container, [&] { item = describe(screen.watch(adminEventAtIndexProvider(index))); });
        screen.rebuild();
        wait(500ms);
        QCOMPARE(item, expected);
    }

    void failedFirstPageFailsTheTotal()
    {
        // A failed page 1 fails the total and leaves the page size unknown.
        backEnd.failingPages = {0};
        tk::AsyncValue<int> total;
        tk::WatchScope screen(*container, [&] { total = screen.watch(totalAdminEventsProvider); });
        screen.rebuild();
        wait(500ms);
        QCOMPARE(total.kind(), tk::AsyncValue<int>::Kind::Error);
        QCOMPARE(adminEventsPerPage, 0);
    }

    // The back end's "total" may be any integer: the grid gets at most what it can lay out, and
    // none for a negative one; its last cell is looked up on the page that holds it.
    void totalWithinWhatTheGridShows_data() { addTotalRows(); }
    void totalWithinWhatTheGridShows()
    {
        QFETCH(qint64, reported);
        QFETCH(int, listed);
        backEnd.total = reported;
        tk::AsyncValue<int> total;
        QString last;
        tk::WatchScope screen(*container, [&] {
            total = screen.watch(totalAdminEventsProvider);
            // The last cell is looked up only for a positive total, so a zero or negative total
            // requests nothing beyond page 1.
            if (total.kind() == tk::AsyncValue<int>::Kind::Data && total.requireValue() > 0)
                last = describe(screen.watch(adminEventAtIndexProvider(total.requireValue() - 1)));
        });
        screen.rebuild();
        wait(500ms);
        QCOMPARE(total.requireValue(), listed);
        if (listed == 0)
            return;
        // The second wait lets the last cell's own page fetch run.
        wait(500ms);
        QCOMPARE(last, QStringLiteral("event %1").arg(listed));
        // The highest page asked must hold the last cell: with listed 25 and perPage 10, (24 / 10)
        // + 1 = 3.
        QCOMPARE(backEnd.requestsPerPage.rbegin()->first, (listed - 1) / backEnd.perPage + 1);
    }
};

QTEST_GUILESS_MAIN(TestAdminEventPaginatedProvider)
#include "tst_admin_event_paginated_provider.moc"
