// Resets the main window when another app of the platform (or this one) signed the shared
// sign-in out everywhere: the sign-out marker is watched by a background thread every 1.5 s
// and whenever the main window gains focus.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <string>

#include "shell/window.h"

namespace app {

// The latest marker value this process has acted on or already accounted for (0 at start).
// Written only by exchange, read by load.
extern std::atomic<std::int64_t> last_signed_out_at;

// Reads the marker afresh; when it is newer than last_signed_out_at, takes it, clears all
// browsing data of the window's web view and navigates it to `panel_address`. Gives whether
// the window is still there to watch: the navigation's success after a reset, else whether
// the web view still reports its address.
bool check_signed_out_elsewhere(const shell::WindowHandle& window,
                                const std::string& panel_address);

// Registers the focus-gain check on the main window, then starts the watcher on a detached
// thread (2 MiB stack) that checks 1.5 s after it starts and every 1.5 s until a check gives
// false. Fails with "failed to spawn thread" when the thread cannot start.
std::expected<void, std::string> install_signout_watch(const shell::WindowHandle& main_window,
                                                       const std::string& panel_address);

}  // namespace app
