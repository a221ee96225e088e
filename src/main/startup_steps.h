// Small steps of program start-up that come before the window shell exists.
#pragma once

#include <string>
#include <vector>

namespace app {

// The process arguments as text, the program name first; invalid UTF-8 becomes U+FFFD.
std::vector<std::string> collect_arguments(int argc, char** argv);

// Sets WEBKIT_DISABLE_DMABUF_RENDERER and WEBKIT_DISABLE_COMPOSITING_MODE to "1", each only
// when it is absent from the environment (an empty value stays). Call it before any thread
// but the main thread exists; a refusal by the system ends the process.
void set_webkit_defaults();

// Writes `message` and a line feed to standard error and ends the process at once.
[[noreturn]] void die(const std::string& message);

}  // namespace app
