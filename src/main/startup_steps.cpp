#include "main/startup_steps.h"

#include <cstdio>
#include <cstdlib>

#include "main/common/text.h"

namespace app {
namespace {

// Only start-up calls it, before any thread of the program but the main thread exists, so
// nothing reads the environment meanwhile.
void set_env_to_one(const char* name) {
    if (setenv(name, "1", 1) != 0) {
        die(std::string("failed to set ") + name);
    }
}

}  // namespace

std::vector<std::string> collect_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        args.push_back(to_valid_utf8(argv[i]));
    }
    return args;
}

void set_webkit_defaults() {
    for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
        if (!std::getenv(name)) {
            set_env_to_one(name);
        }
    }
}

void die(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(101);
}

}  // namespace app
