#pragma once

#include "tk/event_channel.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tk {

// Fans the values that a client receives from a plugin out to the client's own listeners. The
// stream remembers its latest value; a listener that asks for it receives that value first, on a
// later turn of the event loop, unless a newer value has reached it meanwhile. Subscriptions may
// outlive the stream (cancelling them then does nothing).
template <typename T>
class ValueStream {
public:
    using Callback = std::function<void(const T &)>;

    // `context` carries the queued replays; they are dropped when it is destroyed.
    explicit ValueStream(QObject *context) : m_context(context), d(std::make_shared<State>()) {}
    ValueStream(const ValueStream &) = delete;
    ValueStream &operator=(const ValueStream &) = delete;

    const std::optional<T> &latest() const { return d->latest; }

    [[nodiscard]] StreamSubscription listen(Callback callback, bool replayLatest)
    {
        auto entry = std::make_shared<Entry>();
        entry->callback = std::move(callback);
        const int id = d->nextId++;
        d->entries.emplace(id, entry);
        std::weak_ptr<State> weak = d;
        if (replayLatest && d->latest) {
            QMetaObject::invokeMethod(m_context, [weak, entry] {
                auto state = weak.lock();
                if (!state || !entry->active || entry->received || !state->latest)
                    return;
                entry->received = true;
                const T value = *state->latest;
                entry->callback(value);
            }, Qt::QueuedConnection);
        }
        return StreamSubscription([weak, id, entry] {
            entry->active = false;
            if (auto state = weak.lock())
                state->entries.erase(id);
        });
    }

    // Remembers `value` and hands it to every listener. Listeners may cancel subscriptions, add
    // new ones or destroy the stream's owner while it runs.
    void add(const T &value)
    {
        d->latest = value;
        std::vector<std::shared_ptr<Entry>> targets;
        targets.reserve(d->entries.size());
        for (const auto &[id, entry] : d->entries)
            targets.push_back(entry);
        for (const auto &entry : targets) {
            if (!entry->active)
                continue;
            entry->received = true;
            entry->callback(value);
        }
    }

private:
    struct Entry {
        Callback callback;
        bool active = true;
        bool received = false;
    };
    struct State {
        std::optional<T> latest;
        std::map<int, std::shared_ptr<Entry>> entries;
        int nextId = 1;
    };
    QObject *m_context;
    std::shared_ptr<State> d;
};

} // namespace tk
