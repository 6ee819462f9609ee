/*
 * Tests the event screen's state holders and the single-event provider on a tk::ProviderContainer.
 * A tk::WatchScope plays a screen: what it watches stays alive while it exists, and after it is
 * destroyed and the container is flushed the holders are removed, so a new scope gets new holders
 * at their first values. The second test checks that singleEventProvider keys its family by the
 * identity of the EventIdentifier pointer, not its value, so two identifiers for event 12 cause
 * two requests.
 */
#include "core/providers/single_event_provider.h"
#include "features/event/providers/event_state_provider.h"

#include "fake_http_service.h"
#include "model_fixtures.h"

#include <QtTest>

class TestEventRuntimeState : public QObject {
    Q_OBJECT
private slots:
    // Each opening of the event screen starts from initial, subscribe and disabled: the holders go
    // with the last screen that watches them. Setting the value already held notifies nobody.
    void holdersStartFreshAndNotifyOnChange()
    {
        tk::ProviderContainer container;
        // The empty callback ignores change notifications; the scope is needed only to keep the
        // holders watched.
        auto screen = std::make_unique<tk::WatchScope>(container, [] {});
        QCOMPARE(screen->watch(singleEventButtonStateProvider), SingleEventButtonState::initial);
        QCOMPARE(screen->watch(singleEventTypeStateProvider), SingleEventTypeState::subscribe);
        QCOMPARE(screen->watch(buttonAdminStatusProvider), ButtonAdminStatusState::disabled);
        const auto button = container.read(singleEventButtonStateProvider.notifier());
        int notified = 0;
        button->addListener([&](const auto &, const auto &) { ++notified; });
        QCOMPARE(button->setLoading(), SingleEventButtonState::loading);
        // Setting the state already held does not notify again, so the count stays at one.
        button->setLoading();
        QCOMPARE(notified, 1);
        QCOMPARE(container.read(singleEventTypeStateProvider.notifier())->setPutOffline(), SingleEventTypeState::put_offline);
        QCOMPARE(container.read(buttonAdminStatusProvider.notifier())->enable(), ButtonAdminStatusState::enabled);

        // The screen closes: once the turn is over nothing holds them any more.
        screen.reset();
        // Removal happens on flush, at the end of the turn, not when the scope is destroyed.
        container.flush();
        QVERIFY(!container.exists(singleEventButtonStateProvider));
        QVERIFY(!container.exists(singleEventTypeStateProvider));
        QVERIFY(!container.exists(buttonAdminStatusProvider));
        QVERIFY(!button->mounted());

        // The next opening gets new holders at their first values.
        tk::WatchScope reopened(container, [] {});
        QCOMPARE(reopened.watch(singleEventButtonStateProvider), SingleEventButtonState::initial);
        QCOMPARE(reopened.watch(singleEventTypeStateProvider), SingleEventTypeState::subscribe);
        QCOMPARE(reopened.watch(buttonAdminStatusProvider), ButtonAdminStatusState::disabled);
        // A different notifier object proves the holder was recreated rather than reused.
        QVERIFY(container.read(singleEventButtonStateProvider.notifier()) != button);
    }

    void identifiersAreKeysByIdentity()
    {
        auto http = std::make_shared<FakeHttpService>();
        http->handler = [](const auto &) { return FakeHttpService::answer(200, fixtures::oneEventAnswer()); };
        // The HTTP service is overridden so every request is answered with the one-event fixture.
        tk::ProviderContainer container{httpServiceProvider.overrideWithValue(http)};
        auto a = std::make_shared<const EventIdentifier>(12);
        auto b = std::make_shared<const EventIdentifier>(12);
        tk::WatchScope scope(container, [] {});
        scope.watch(singleEventProvider(a));
        scope.watch(singleEventProvider(b));
        // Requests run asynchronously, so QTRY_ polls until both have been made and a value has
        // arrived.
        QTRY_COMPARE(int(http->calls.size()), 2);
        QTRY_VERIFY(scope.watch(singleEventProvider(a)).hasValue());
        QCOMPARE(scope.watch(singleEventProvider(a)).requireValue()->id(), qint64(12));
    }
};

QTEST_GUILESS_MAIN(TestEventRuntimeState)
#include "tst_event_runtime_state.moc"
