// How a command family answers a call: read the arguments, then answer at once on the main
// thread (sync commands) or from a task of the shell's task pool (async commands).
#pragma once

#include <functional>
#include <utility>
#include <variant>

#include "main/command_args.h"
#include "main/command_outcome.h"
#include "shell/invocation.h"
#include "shell/runtime.h"

namespace app {

// The call's arguments; a raw byte payload has no JSON to read from.
inline CommandArgs args_of(const shell::Invocation& call) {
    return {call.command, std::get_if<nlohmann::json>(&call.payload)};
}

// Sync commands: answers before the dispatcher returns.
inline void answer_now(shell::Invocation& call, CommandOutcome outcome) {
    call.responder.respond(std::move(outcome));
}

// Async commands: `body` runs on the task pool and its outcome answers the call; the
// dispatcher neither waits nor keeps a handle. Blocking work inside `body` belongs on the
// blocking pool (shell::runtime::run_blocking).
inline void answer_later(shell::Invocation& call, std::function<CommandOutcome()> body) {
    shell::runtime::spawn(
        [responder = call.responder, body = std::move(body)] { responder.respond(body()); });
}

// The program's managed state of type T (UpdateSlot, VesketSlot): registered by the set-up
// step before any page can call, so it is always there while commands run.
template <class T>
T& managed_state(const shell::Invocation& call) {
    return *call.app.state<T>();
}

}  // namespace app
