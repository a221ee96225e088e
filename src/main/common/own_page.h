// The page check of the commands that only the application's own page may call.
#pragma once

#include "shell/window.h"

namespace app {

// True when the window is the main window and its web view shows an https page on the host
// of the built-in panel address. Any failure on the way counts as false.
bool is_own_page(const shell::WindowHandle& window, const shell::WebviewHandle& webview);

}  // namespace app
