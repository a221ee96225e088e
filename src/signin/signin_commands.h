// The shared sign-in's page commands.
#pragma once

#include <span>

#include "main/common/command_route.h"

namespace app {

// tolvo_signin_state (sync); tolvo_signin_mint, tolvo_signin_share, tolvo_signin_forget and
// tolvo_signin_forget_here (async).
std::span<const CommandRoute> signin_routes();

}  // namespace app
