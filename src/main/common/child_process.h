// Starting other programs (the speech tool, installers, a second instance of this program)
// without a shell: the arguments reach the program exactly as given.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <vector>

namespace app {

struct ProcessSpec {
    // A path, or a name looked up on PATH when `search_path` is set. It is also the new
    // program's argv[0].
    std::string program;
    std::vector<std::string> args;  // after argv[0]
    bool search_path = true;
    // Standard output and standard error to the null device; otherwise all three standard
    // streams are this process's own. Standard input is always inherited.
    bool quiet = false;
};

// Starts the process: its id, or the errno of the failed start (an exec failure included;
// EINVAL when the program or an argument holds a NUL byte).
std::expected<pid_t, int> start_process(const ProcessSpec& spec);

// Starts the process and waits for it to end: its wait status, or the errno of the start.
std::expected<int, int> run_to_end(const ProcessSpec& spec);

// Starts the process and does not wait for it. The event loop reaps it when it ends, so
// finished children do not stay behind as zombies.
std::expected<void, int> start_unwaited(const ProcessSpec& spec);

}  // namespace app
