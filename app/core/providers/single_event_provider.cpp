#include "core/providers/single_event_provider.h"

namespace {

QCoro::Task<std::optional<Event>> loadEvent(std::shared_ptr<EventService> service, qint64 eventId)
{
    co_return co_await service->getSingleEvent(eventId);
}

} // namespace

QCoro::Task<std::optional<Event>> SingleEventProvider::getSingleEvent(qint64 eventId)
{
    // Not a coroutine itself: the watch happens now, while the build runs.
    return loadEvent(ref.watch(eventUserServiceProvider), eventId);
}
