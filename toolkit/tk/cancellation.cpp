/*
 * Copies of a token share one State. cancel() sets the flag once and runs the registered callbacks
 * in ascending id order. onCancel() either registers a callback under an increasing id or, once
 * cancelled, runs it at once.
 */
#include "tk/cancellation.h"

#include <map>
#include <vector>

namespace tk {

struct CancellationToken::State {
    bool cancelled = false;
    int nextId = 1;
    std::map<int, std::function<void()>> callbacks;
};

CancellationToken::CancellationToken() : d(std::make_shared<State>()) {}

bool CancellationToken::isCancelled() const { return d->cancelled; }

void CancellationToken::cancel()
{
    if (d->cancelled)
        return;
    d->cancelled = true;
    auto keepAlive = d; // a callback may drop the last other copy
    // The map is moved out before the callbacks run, so a callback that calls removeCallback or
    // onCancel never touches the map being iterated.
    auto callbacks = std::move(keepAlive->callbacks);
    keepAlive->callbacks.clear();
    for (auto &[id, callback] : callbacks)
        callback();
}

int CancellationToken::onCancel(std::function<void()> callback)
{
    if (d->cancelled) {
        callback();
        // Registered ids start at 1, so 0 means nothing was stored.
        return 0;
    }
    const int id = d->nextId++;
    d->callbacks.emplace(id, std::move(callback));
    return id;
}

void CancellationToken::removeCallback(int id) { d->callbacks.erase(id); }

} // namespace tk
