#include <utility>

#include "shell/internal/responder_state.h"
#include "shell/main_thread.h"

namespace shell {
namespace detail {

namespace {

void deliver_on_main_thread(std::function<void(Reply)> deliver, Reply reply) {
    if (main_thread::is_current()) {
        deliver(std::move(reply));
        return;
    }
    // After the loop has ended there is no page left to answer; the post is refused then.
    main_thread::post([deliver = std::move(deliver), reply = std::move(reply)]() mutable {
        deliver(std::move(reply));
    });
}

}  // namespace

ResponderState::~ResponderState() {
    if (!answered.exchange(true) && deliver) {
        deliver_on_main_thread(std::move(deliver),
                               std::unexpected(std::string("command ended without an answer")));
    }
}

void silence(ResponderState& state) {
    state.answered.store(true);
}

}  // namespace detail

Responder::Responder(std::shared_ptr<detail::ResponderState> state) : state_(std::move(state)) {}

void Responder::respond(Reply reply) const {
    if (!state_ || state_->answered.exchange(true)) {
        return;
    }
    // The answer takes the delivery with it, so what the delivery holds (the scheme request of
    // the web view) is let go on the main thread, not wherever the last copy of this responder
    // happens to go (a worker thread, for a command answered there).
    detail::deliver_on_main_thread(std::move(state_->deliver), std::move(reply));
}

bool Responder::answered() const {
    return !state_ || state_->answered.load();
}

}  // namespace shell
