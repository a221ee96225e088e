// How the dispatcher reaches a command: each command family declares one route per command
// (its exact name and how it runs) next to its commands, and the dispatcher gathers them.
#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "main/common/command_outcome.h"
#include "shell/invocation.h"

namespace app {

// Runs on the main thread inside the call and gives the answer.
using SyncCommand = CommandOutcome (*)(shell::Invocation& call);

// Reads the arguments on the main thread and gives the body that answers the call from the
// shell's task pool; an argument error is answered at once instead. Blocking work inside the
// body belongs on the blocking pool (shell::runtime::run_blocking).
using AsyncBody = std::function<CommandOutcome()>;
using AsyncCommand = std::expected<AsyncBody, std::string> (*)(shell::Invocation& call);

// No runner: the command's family is not part of this build, so the name is not handled.
struct NotBuilt {};

struct CommandRoute {
    std::string_view name;
    std::variant<NotBuilt, SyncCommand, AsyncCommand> run;
};

// The program's managed state of type T (UpdateSlot, VesketSlot): registered by the set-up
// step before any page can call, so it is always there while commands run.
template <class T>
T& managed_state(const shell::Invocation& call) {
    return *call.app.state<T>();
}

}  // namespace app
