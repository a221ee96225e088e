// The window commands: control of the calling window, extra panel windows, a second
// instance of the program, and the gate and ready signals of the panel page.
#pragma once

#include "shell/invocation.h"
#include "shell/window.h"

namespace app {

// True when the window is the main window and its web view shows an https page on the host
// of the built-in panel address. Any failure on the way counts as false.
bool is_own_page(const shell::WindowHandle& window, const shell::WebviewHandle& webview);

// Runners for the dispatcher.
void run_window_ctl(shell::Invocation& call);       // async
void run_open_window(shell::Invocation& call);      // async
void run_open_app_window(shell::Invocation& call);  // sync
void run_gate(shell::Invocation& call);             // sync: tolvo_gate_open, tolvo_gate_show
void run_app_ready(shell::Invocation& call);        // sync
}  // namespace app
