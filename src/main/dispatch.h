// The program's one command handler: selects one of the 23 commands by exact name and runs it.
#pragma once

#include <string_view>

#include "shell/invocation.h"

namespace app {

// Reads the call's arguments and answers through its responder. Sync commands answer before
// it returns; async ones start a task that answers later.
using CommandRunner = void (*)(shell::Invocation& call);

struct CommandRoute {
    std::string_view name;
    // Null while the command's family is not part of the program: the name is not handled.
    CommandRunner run;
};

// The route whose name equals `name` byte for byte, or null.
const CommandRoute* find_command(std::string_view name);

// True when it handled the call (the answer goes through the call's responder); false for a
// name it does not handle, which the shell answers "Command <name> not found".
bool dispatch_command(shell::Invocation& call);

}  // namespace app
