// Everything the window shell needs at build time, assembled once at start-up.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/local_assets.h"
#include "config/manifests.h"
#include "config/permission_table.h"
#include "config/window_icon.h"
#include "shell/acl/permission_table.h"

namespace config {

struct AppContext {
    AppConfig config;
    PackageInfo package;
    std::optional<WindowIcon> window_icon;
    LocalAssets assets;
    std::optional<std::vector<std::string>> global_api_script;
    Manifests manifests;
    shell::acl::PermissionTable permissions;
};

// Assembles the record from the compiled-in values; `assets` moves into it. A failure (a
// version, pattern or icon that does not hold) comes back as its description.
std::expected<AppContext, std::string> build_app_context(LocalAssets assets);

// The same with another grant in place of app_capability(); lets a test make the build fail.
std::expected<AppContext, std::string> build_app_context(LocalAssets assets,
                                                         const Capability& grant);

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Runs `build` on a thread of its own with an 8 MiB stack and waits for it. When the thread
// cannot start the process stops with "unable to create thread with 8MiB stack"; when the
// build fails it writes one line to standard error and ends with exit status 101.
using ContextBuild = std::function<std::expected<AppContext, std::string>()>;
AppContext run_build_app_context_thread(ContextBuild build);

// The same for build_app_context(assets).
AppContext run_build_app_context_thread(LocalAssets assets);

}  // namespace config
