#include "signin/signin_commands.h"

namespace app {
namespace {

// The sign-in commands are not part of this build yet: their names are not handled.
constexpr CommandRoute kRoutes[] = {
    {"tolvo_signin_state", NotBuilt{}},       {"tolvo_signin_mint", NotBuilt{}},
    {"tolvo_signin_share", NotBuilt{}},       {"tolvo_signin_forget", NotBuilt{}},
    {"tolvo_signin_forget_here", NotBuilt{}},
};

}  // namespace

std::span<const CommandRoute> signin_routes() {
    return kRoutes;
}

}  // namespace app
