#pragma once

#include "tk/export.h"

#include <functional>
#include <memory>

namespace tk {

// A shared flag that the owner of some asynchronous work trips to say "stop". Copies share one
// state; awaitables of the toolkit check it and give up early. Callbacks run once, in order, when
// the token is cancelled (at once for a token that is cancelled already).
class TK_EXPORT CancellationToken {
public:
    CancellationToken();

    bool isCancelled() const;
    void cancel();

    // Returns an id for removeCallback().
    int onCancel(std::function<void()> callback);
    void removeCallback(int id);

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace tk
