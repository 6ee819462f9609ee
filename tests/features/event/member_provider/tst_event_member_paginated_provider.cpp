/*
 * Tests the member search holder and the paginated member providers against MembersBackEnd. A
 * search text is published only from three letters on, and requests carry the query holders'
 * values as they stand when the 500 ms wait ends. A query change reloads every built page, a
 * failed page turns the total into an error, and the reported total is bounded to what the list
 * can show. init builds a panel that watches the total and, once it has data, the rows at indexes
 * 0 and 12, collecting their member ids into `rows`.
 */
#include "core/providers/paged_item_lookup.h"
#include "core/services/events/events_service.h"
#include "features/event/member_provider/event_member_chips_state_provider.h"
#include "features/event/member_provider/event_member_event_id_state_provider.h"
#include "features/event/member_provider/event_member_user_paginated_provider.h"
#include "features/event/member_provider/search_state_provider.h"

#include "paging_totals.h"

#include <tk/clock.h>

#include <QtTest>

#include "fake_back_end_fixture.h"
#include "members_back_end.h"

using namespace std::chrono_literals;

class TestEventMemberPaginatedProvider : public QObject, private FakeBackEndFixture {
    Q_OBJECT
    MembersBackEnd backEnd;
    std::unique_ptr<tk::WatchScope> panel;
    tk::AsyncValue<int> total;
    QList<qint64> rows;

private slots:
    void init()
    {
        backEnd = MembersBackEnd();
        setUp([this](const FakeHttpService::Call &call) { return backEnd.answer(call); });
        eventMembersPerPage = 0;
        // The members panel: the total, then the rows 0 and 12 once it is known.
        panel = std::make_unique<tk::WatchScope>(*container, [this] {
            total = panel->watch(totalEventMemberProvider);
            rows.clear();
            // Row lookups are watched only after the total has data, so no row asks for a page
            // before the total is known.
            if (total.kind() == tk::AsyncValue<int>::Kind::Data)
                for (int index : {0, 12})
                    if (const EventMember *member = panel->watch(eventMemberIndexProvider(index)).valueOrNull())
                        rows << member->id();
        });
    }
    void cleanup()
    {
        panel.reset();
        tearDown();
    }

    void searchText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("published");
        // Two letters and an empty text both leave nothing published.
        QTest::newRow("two letters") << "an" << std::optional<QString>();
        QTest::newRow("three letters") << "ann" << std::optional<QString>("ann");
        QTest::newRow("empty") << "" << std::optional<QString>();
    }
    void searchText()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, published);
        const auto search = container->read(searchEventMemberStateProvider.notifier());
        // Setting a publishable value first checks that a short or empty text clears an earlier
        // one, not merely leaves it unset.
        search->setSearchValue(QStringLiteral("first"));
        search->setSearchValue(typed);
        QCOMPARE(search->state(), published);
        search->reset();
        QVERIFY(!search->state());
    }

    // The query holders as they are when the wait ends go out; a change rebuilds every built page.
    void queryChangesReachTheNextRequest()
    {
        container->read(eventMemberIdStateProvider.notifier())->setState(201);
        panel->rebuild();
        wait(500ms);
        QCOMPARE(total.requireValue(), 25);
        // After the first wait only page 1 is loaded, so index 0 resolves to id 1 and index 12 is
        // still pending.
        QCOMPARE(rows, QList<qint64>{1});
        wait(500ms); // row 12 is on page 1
        // With 10 per page, index 12 sits on request page 12 / 10 + 1 = 2 and resolves to id 13.
        QCOMPARE(rows, (QList<qint64>{1, 13}));
        QCOMPARE(backEnd.memberQueries.size(), 2u);
        const auto &first = backEnd.memberQueries.front();
        QCOMPARE(first.at("event_id"), QStringLiteral("201"));
        QCOMPARE(first.at("sort_by"), QStringLiteral("date"));
        // With nothing typed the query has no search key; both chips active give both the members
        // and suspended keys.
        QVERIFY(first.count("members") && first.count("suspended") && !first.count("search"));
        QCOMPARE(first.at("page"), QStringLiteral("1"));

        const auto chips = container->read(eventMemberChipsStateProvider.notifier());
        // Clearing the second chip sets its flag to 0, and later queries then lack the suspended
        // key.
        chips->removeItem(1);
        QCOMPARE(chips->state(), (QList<int>{1, 0}));
        container->read(searchEventMemberStateProvider.notifier())->setSearchValue(QStringLiteral("anna"));
        container->flush();
        QCOMPARE(total.kind(), tk::AsyncValue<int>::Kind::Loading); // a changed query reloads
        wait(500ms);
        // The chip change and the search change fall within one wait, so pages 1 and 2 are
        // refetched only once each.
        QCOMPARE(backEnd.memberQueries.size(), 4u); // pages 1 and 2 once each, with the new query
        for (std::size_t i = 2; i < 4; ++i) {
            QVERIFY(backEnd.memberQueries[i].count("members"));
            QVERIFY(!backEnd.memberQueries[i].count("suspended"));
            QCOMPARE(backEnd.memberQueries[i].at("search"), QStringLiteral("anna"));
        }
        chips->addItem(1);
        QCOMPARE(chips->state(), (QList<int>{1, 1}));
    }

    void eventIdSetWithinTheWait()
    {
        panel->rebuild();
        wait(300ms);
        // Setting the id 300 ms in restarts the wait. At 300 + 499 ms nothing has gone out, and at
        // 300 + 500 ms a single request carries event 207.
        container->read(eventMemberIdStateProvider.notifier())->setState(207);
        container->flush();
        wait(499ms);
        QVERIFY(backEnd.memberQueries.empty());
        wait(1ms);
        QCOMPARE(backEnd.memberQueries.size(), 1u);
        QCOMPARE(backEnd.memberQueries[0].at("event_id"), QStringLiteral("207"));
    }

    void failedPageFailsTheTotal()
    {
        backEnd.failPages = true;
        panel->rebuild();
        wait(500ms);
        QCOMPARE(total.kind(), tk::AsyncValue<int>::Kind::Error);
        // A refused page surfaces on the total as this error text. Rows stay empty because they
        // are watched only when the total has data.
        QCOMPARE(total.errorText(), QStringLiteral("paginated response is null"));
        QVERIFY(rows.isEmpty());
    }

    // The back end's "total" may be any integer: the list gets at most what it can lay out, and
    // none for a negative one; its last row is looked up on the page that holds it.
    void totalWithinWhatTheListShows_data() { addTotalRows(); }
    void totalWithinWhatTheListShows()
    {
        QFETCH(qint64, reported);
        QFETCH(int, listed);
        backEnd.total = reported;
        tk::AsyncValue<int> count;
        qint64 lastId = 0;
        tk::WatchScope list(*container, [&] {
            count = list.watch(totalEventMemberProvider);
            // The last index, count - 1, is looked up only for a positive count; a count of 0
            // watches no row.
            if (count.kind() == tk::AsyncValue<int>::Kind::Data && count.requireValue() > 0)
                if (const EventMember *last =
                        list.watch(eventMemberIndexProvider(count.requireValue() - 1)).valueOrNull())
                    lastId = last->id();
        });
        list.rebuild();
        wait(500ms);
        QCOMPARE(count.requireValue(), listed);
        if (listed == 0)
            return;
        wait(500ms);
        QCOMPARE(lastId, qint64(listed));
        // The last row's page is (listed - 1) / perPage + 1; for example, 25 listed at 10 per page
        // gives page 3.
        QCOMPARE(backEnd.memberQueries.back().at("page"), QString::number((listed - 1) / backEnd.perPage + 1));
    }
};

// No widgets are built here, so QTEST_GUILESS_MAIN suffices.
QTEST_GUILESS_MAIN(TestEventMemberPaginatedProvider)
#include "tst_event_member_paginated_provider.moc"
