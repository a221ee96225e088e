// Hands the application context to the window shell in the form its builder takes.
#pragma once

#include "config/app_context.h"
#include "shell/shell_config.h"

namespace config {

// Moves the table, icon and page scripts over; the local content is served decompressed by
// exact path; name, version and identifier come from the configuration.
shell::ShellConfig to_shell_config(AppContext context);

}  // namespace config
