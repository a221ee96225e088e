// The program's one command handler: selects a command by its exact name among the routes
// that the command families declare, and runs it.
#pragma once

#include <string_view>
#include <vector>

#include "main/common/command_route.h"
#include "shell/invocation.h"

namespace app {

// The route whose name equals `name` byte for byte, or null.
const CommandRoute* find_command(std::string_view name);

// The names of every route, in no particular order.
std::vector<std::string_view> command_names();

// True when it handled the call (the answer goes through the call's responder); false for a
// name it does not handle, which the shell answers "Command <name> not found".
bool dispatch_command(shell::Invocation& call);

}  // namespace app
