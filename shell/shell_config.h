// What the shell is built from: the permission table, the local content, the window icon, the
// scripts injected into every frame, and the application's name. A small target of its own
// (shell_types), so that the program's configuration can be assembled without the shell.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acl/permission_table.h"

namespace shell {

struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

struct ShellConfig {
    // Consulted for every page command before any handler runs.
    acl::PermissionTable permissions;
    // The plain bytes of the local content at `path` ("/index.html"), served on the local
    // scheme app://localhost; nullopt when there is none.
    std::function<std::optional<std::string>(std::string_view path)> local_asset;
    std::optional<WindowIcon> window_icon;
    // Scripts injected into every frame of every window before any page script, in order;
    // the shell's page API script (page_api_script()) is the one an application normally
    // gives here.
    std::vector<std::string> global_api_scripts;
    std::string name;
    std::string version;
    // Names the per-application data and cache folders.
    std::string identifier;
};

}  // namespace shell
