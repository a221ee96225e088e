#include "vesket/vesket_commands.h"

namespace app {
namespace {

// The Vesket commands are not part of this build yet: their names are not handled.
constexpr CommandRoute kRoutes[] = {
    {"tolvo_vesket_begin", NotBuilt{}},     {"tolvo_vesket_chunk", NotBuilt{}},
    {"tolvo_vesket_cancel", NotBuilt{}},    {"tolvo_vesket_install", NotBuilt{}},
    {"tolvo_vesket_installed", NotBuilt{}}, {"tolvo_vesket_launch", NotBuilt{}},
};

}  // namespace

std::span<const CommandRoute> vesket_routes() {
    return kRoutes;
}

}  // namespace app
