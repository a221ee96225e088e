// The window commands: control of the calling window, extra panel windows, a second
// instance of the program, and the gate and ready signals of the panel page.
#pragma once

#include <span>

#include "main/common/command_route.h"

namespace app {

// tolvo_window_ctl and tolvo_open_window (async); tolvo_open_app_window, tolvo_gate_open,
// tolvo_gate_show and tolvo_app_ready (sync).
std::span<const CommandRoute> window_routes();

}  // namespace app
