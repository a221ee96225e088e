// What a Responder shares between its copies.
#pragma once

#include <atomic>
#include <functional>

#include "shell/invocation.h"

namespace shell::detail {

struct ResponderState {
    // Settles the page's call; runs on the main thread, at most once.
    std::function<void(Reply)> deliver;
    std::atomic<bool> answered{false};

    explicit ResponderState(std::function<void(Reply)> deliver_fn)
        : deliver(std::move(deliver_fn)) {}
    // The last copy went without an answer: the page is told so instead of waiting forever.
    ~ResponderState();
    ResponderState(const ResponderState&) = delete;
    ResponderState& operator=(const ResponderState&) = delete;
};

// Marks the call as settled without sending anything (a dropped request).
void silence(ResponderState& state);

}  // namespace shell::detail
