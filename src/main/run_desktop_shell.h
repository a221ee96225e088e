// The program's entry: prepares what must exist before the window shell starts, then hands
// control to the shell's event loop for good.
#pragma once

namespace app {

// Never returns: the process ends with the event loop's exit code, or at a fatal failure.
[[noreturn]] void run_desktop_shell(int argc, char** argv);

}  // namespace app
