// Building windows and the run's web context; main thread only.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "shell/internal/app_state.h"

namespace shell::detail {

// The one web context of the run, made on first use.
WebKitWebContext* ensure_web_context(AppState& app);

std::expected<std::shared_ptr<WindowRecord>, std::string> build_window_now(
    const std::shared_ptr<AppState>& app, WindowOptions options);

// Destroys every window that is left (the loop has ended).
void destroy_all_windows(AppState& app);

// Registers the two schemes of the shell on `context`.
void register_ipc_scheme(AppState& app, WebKitWebContext* context);
void register_local_scheme(AppState& app, WebKitWebContext* context);

}  // namespace shell::detail
