#include "core/providers/single_event_provider.h"
#include "features/event/providers/event_state_provider.h"

#include "fake_http_service.h"
#include "model_fixtures.h"

#include <QtTest>

class TestEventRuntimeState : public QObject {
    Q_OBJECT
private slots:
    void holdersStartFreshAndNotifyOnChange()
    {
        tk::ProviderContainer container;
        QCOMPARE(container.read(singleEventButtonStateProvider), SingleEventButtonState::initial);
        QCOMPARE(container.read(singleEventTypeStateProvider), SingleEventTypeState::subscribe);
        QCOMPARE(container.read(buttonAdminStatusProvider), ButtonAdminStatusState::disabled);
        auto button = container.read(singleEventButtonStateProvider.notifier());
        int notified = 0;
        button->addListener([&](const auto &, const auto &) { ++notified; });
        QCOMPARE(button->setLoading(), SingleEventButtonState::loading);
        button->setLoading();
        QCOMPARE(notified, 1);
    }

    void identifiersAreKeysByIdentity()
    {
        auto http = std::make_shared<FakeHttpService>();
        http->handler = [](const auto &) { return FakeHttpService::answer(200, fixtures::oneEventAnswer()); };
        tk::ProviderContainer container{httpServiceProvider.overrideWithValue(http)};
        auto a = std::make_shared<const EventIdentifier>(12);
        auto b = std::make_shared<const EventIdentifier>(12);
        tk::WatchScope scope(container, [] {});
        scope.watch(singleEventProvider(a));
        scope.watch(singleEventProvider(b));
        QTRY_COMPARE(int(http->calls.size()), 2);
        QTRY_VERIFY(scope.watch(singleEventProvider(a)).hasValue());
        QCOMPARE(scope.watch(singleEventProvider(a)).requireValue()->id(), qint64(12));
    }
};

QTEST_GUILESS_MAIN(TestEventRuntimeState)
#include "tst_event_runtime_state.moc"
