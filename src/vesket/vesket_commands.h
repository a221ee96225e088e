// The Vesket store's page commands: a package received in chunks, its install, the installed
// apps and their launch.
#pragma once

#include <span>

#include "main/common/command_route.h"

namespace app {

// tolvo_vesket_begin, tolvo_vesket_chunk, tolvo_vesket_cancel and tolvo_vesket_launch (sync);
// tolvo_vesket_install and tolvo_vesket_installed (async).
std::span<const CommandRoute> vesket_routes();

}  // namespace app
