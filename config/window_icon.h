// The default window icon, decoded from the bundle's 32x32.png when the program is built.
#pragma once

#include <expected>
#include <string>

#include "shell/shell_config.h"

namespace config {

using WindowIcon = shell::WindowIcon;

// Fails when the compiled-in pixels are missing or not 32 x 32 RGBA.
std::expected<WindowIcon, std::string> compiled_window_icon();

}  // namespace config
