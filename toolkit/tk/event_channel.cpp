/*
 * Carries a stream of events over a messenger on two channels: the stream's name takes "listen"
 * and "cancel" method calls, and the name plus "#events" carries encoded envelopes whose first
 * element is the kind (0 an event, 1 an error, 2 end of stream). The serving side's stream handler
 * gets a fresh EventSink for each listen. Each new listen or cancel deactivates the sink before
 * it. On the application side one shared listener record per messenger and name sits in a
 * process-wide registry. So only the first subscription installs the events handler and sends
 * "listen", and only the last one cancelled removes it and sends "cancel".
 */
#include "tk/event_channel.h"

#include "tk/method_channel.h"

#include <QCborArray>

#include <map>

namespace tk {

namespace {

// For example "sensors" gives "sensors#events"; both sides must derive the events channel the same
// way.
QString eventsChannelName(const QString &name) { return name + QStringLiteral("#events"); }

// Application-side listeners of one stream, shared by every EventChannel object with that name.
struct Listeners {
    struct Entry {
        EventChannel::EventCallback onEvent;
        EventChannel::ErrorCallback onError;
        EventChannel::DoneCallback onDone;
    };
    // Keyed by ids from nextId, which only grows, so a cancelled id is never handed out again
    // within one record.
    std::map<int, std::shared_ptr<Entry>> entries;
    int nextId = 1;
    QMetaObject::Connection messengerGone; // drops this record when its messenger is destroyed
};

using ListenerKey = std::pair<const BinaryMessenger *, QString>;
// Keyed by the messenger's address and the channel name; the map lives for the process and is
// built on first use.
std::map<ListenerKey, std::shared_ptr<Listeners>> &listenerRegistry()
{
    static std::map<ListenerKey, std::shared_ptr<Listeners>> registry;
    return registry;
}

} // namespace

// ---- EventSink

struct EventSink::State {
    QPointer<BinaryMessenger> messenger;
    QString channel;
    bool active = true;
};

// Sends [0, event]. Nothing is sent once the sink is inactive or its messenger is gone.
void EventSink::success(const QCborValue &event) const
{
    if (isActive())
        d->messenger->send(d->channel, StandardMessageCodec::encode(QCborArray{0, event}));
}

void EventSink::error(const QString &code, const QString &message, const QCborValue &details) const
{
    if (isActive())
        d->messenger->send(d->channel, StandardMessageCodec::encode(QCborArray{1, code, message, details}));
}

// After the end of the stream the sink stays inactive, so later success() or error() calls send
// nothing.
void EventSink::endOfStream() const
{
    if (!isActive())
        return;
    d->messenger->send(d->channel, StandardMessageCodec::encode(QCborArray{2}));
    d->active = false;
}

// A default-constructed sink has no state and counts as inactive.
bool EventSink::isActive() const { return d && d->active && d->messenger; }

// ---- StreamSubscription

StreamSubscription &StreamSubscription::operator=(StreamSubscription &&other) noexcept
{
    // Ends this subscription before taking the other's. The other is left empty, so cancelling it
    // later does nothing.
    if (this != &other) {
        cancel();
        m_cancel = std::move(other.m_cancel);
        other.m_cancel = nullptr;
    }
    return *this;
}

void StreamSubscription::cancel()
{
    // Clearing before calling makes a second or re-entrant cancel run nothing.
    if (auto cancel = std::exchange(m_cancel, nullptr))
        cancel();
}

// ---- EventChannel

EventChannel::EventChannel(BinaryMessenger &messenger, QString name) : m_messenger(&messenger), m_name(std::move(name)) {}

void EventChannel::setStreamHandler(StreamHandler handler)
{
    if (!m_messenger)
        return;
    MethodChannel control(*m_messenger, m_name);
    // A handler without onListen only removes the control handler; an events handler on this side
    // is left as it was.
    if (!handler.onListen) {
        control.setMethodCallHandler({});
        return;
    }
    // Shared by every call to the handler below: it holds the sink of the latest listen.
    auto current = std::make_shared<EventSink>();
    auto shared = std::make_shared<StreamHandler>(std::move(handler));
    QPointer<BinaryMessenger> messenger = m_messenger;
    const QString events = eventsChannelName(m_name);
    control.setMethodCallHandler([shared, current, messenger, events](const MethodCall &call,
                                                                       MethodChannel::ResultCallback result) {
        if (call.method == QLatin1String("listen")) {
            // A listen without a cancel in between ends the previous sink and calls onCancel with
            // the new call's arguments, before onListen runs.
            if (current->d) {
                current->d->active = false;
                if (shared->onCancel)
                    shared->onCancel(call.arguments);
            }
            EventSink sink;
            sink.d = std::make_shared<EventSink::State>();
            sink.d->messenger = messenger;
            sink.d->channel = events;
            *current = sink;
            // A returned error refuses the stream: the sink is made inactive before the error is
            // answered.
            if (auto refused = shared->onListen(call.arguments, sink)) {
                sink.d->active = false;
                result(MethodResult::error(refused->code, refused->message, refused->details));
                return;
            }
            result(MethodResult::success());
        } else if (call.method == QLatin1String("cancel")) {
            // A cancel with no active listen still calls onCancel and still answers success.
            if (current->d)
                current->d->active = false;
            current->d.reset();
            if (shared->onCancel)
                shared->onCancel(call.arguments);
            result(MethodResult::success());
        } else {
            result(MethodResult::notImplemented());
        }
    });
}

StreamSubscription EventChannel::listen(EventCallback onEvent, ErrorCallback onError, DoneCallback onDone,
                                        const QCborValue &arguments) const
{
    StreamSubscription subscription;
    if (!m_messenger)
        return subscription;

    const ListenerKey key{m_messenger.data(), m_name};
    auto &registry = listenerRegistry();
    auto &listeners = registry[key];
    // True for a new record, so every later listen on the same messenger and name only adds a
    // callback entry.
    const bool first = !listeners || listeners->entries.empty();
    if (!listeners) {
        listeners = std::make_shared<Listeners>();
        // Subscriptions that are never cancelled must not outlive their messenger here: another
        // messenger may later be built at the same address and would find them.
        listeners->messengerGone = QObject::connect(m_messenger.data(), &QObject::destroyed, [key] {
            listenerRegistry().erase(key);
        });
    }
    const int id = listeners->nextId++;
    listeners->entries.emplace(id, std::make_shared<Listeners::Entry>(
                                       Listeners::Entry{std::move(onEvent), std::move(onError), std::move(onDone)}));

    QPointer<BinaryMessenger> messenger = m_messenger;
    const QString name = m_name;
    if (first) {
        std::weak_ptr<Listeners> weak = listeners;
        m_messenger->setMessageHandler(eventsChannelName(name), [weak](const QByteArray &message,
                                                                       BinaryMessenger::Reply reply) {
            // Each message is answered at once with an empty reply, before any callback runs.
            reply(QByteArray());
            auto all = weak.lock();
            if (!all)
                return;
            const QCborArray envelope = StandardMessageCodec::decode(message).toArray();
            // A missing or non-integer kind gives -1, which reaches no callback.
            const auto kind = envelope.at(0).toInteger(-1);
            // Copy first: a callback may cancel its own or another subscription.
            std::vector<std::shared_ptr<Listeners::Entry>> targets;
            for (auto &[id, entry] : all->entries)
                targets.push_back(entry);
            for (const auto &entry : targets) {
                if (kind == 0 && entry->onEvent)
                    entry->onEvent(envelope.at(1));
                else if (kind == 1 && entry->onError)
                    entry->onError({envelope.at(1).toString(), envelope.at(2).toString(), envelope.at(3)});
                else if (kind == 2 && entry->onDone)
                    entry->onDone();
            }
        });
        // Only the first subscription's arguments reach the serving side.
        messenger->send(name, StandardMethodCodec::encodeMethodCall({QStringLiteral("listen"), arguments}),
                        [weak = std::weak_ptr<Listeners>(listeners)](std::optional<QByteArray> answer) {
                            // A refused or unserved stream reports to every listener once.
                            const MethodResult result = answer ? StandardMethodCodec::decodeResult(*answer)
                                                               : MethodResult::notImplemented();
                            auto all = weak.lock();
                            if (!all || result.isSuccess())
                                return;
                            const ChannelError error = result.isError()
                                ? result.error()
                                : ChannelError{QStringLiteral("channel-not-implemented"),
                                               QStringLiteral("No plugin serves this stream"), {}};
                            std::vector<std::shared_ptr<Listeners::Entry>> targets;
                            for (auto &[id, entry] : all->entries)
                                targets.push_back(entry);
                            for (const auto &entry : targets)
                                if (entry->onError)
                                    entry->onError(error);
                        });
    }

    subscription.m_cancel = [messenger, name, key, id, mine = std::weak_ptr<Listeners>(listeners)] {
        auto &registry = listenerRegistry();
        auto it = registry.find(key);
        // A record made after the messenger was destroyed and replaced at the same address is not
        // this subscription's, so the cancel stops here.
        if (it == registry.end() || it->second != mine.lock())
            return;
        it->second->entries.erase(id);
        if (!it->second->entries.empty())
            return;
        QObject::disconnect(it->second->messengerGone);
        registry.erase(it);
        // With the messenger gone there is no handler to remove and no one to tell.
        if (!messenger)
            return;
        messenger->setMessageHandler(eventsChannelName(name), {});
        messenger->send(name, StandardMethodCodec::encodeMethodCall({QStringLiteral("cancel"), {}}));
    };
    return subscription;
}

} // namespace tk
