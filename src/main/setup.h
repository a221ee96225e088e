// The set-up step: runs once on the main thread before the event loop and builds the main
// window.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "shell/app_handle.h"
#include "shell/window.h"

namespace app {

// What program start-up hands to the set-up step.
struct SetupInputs {
    std::string title;
    std::string panel_address;  // the effective panel address
};

// Registers the download slots, asks the shared sign-in for the start address, builds the main
// window on it with its initialisation script, turns on the main web view's media capture and
// permission policy and, with the shared sign-in on, starts watching for sign-outs.
std::expected<void, std::string> setup_app(shell::AppHandle app, const SetupInputs& inputs);

using StartPage = std::variant<shell::ExternalUrl, shell::LocalPage>;

// An address that begins with "http" (in any letter case) opens as an external address (or fails
// with "invalid start address" when it does not parse); anything else opens the local page
// "index.html".
std::expected<StartPage, std::string> start_page_for(std::string_view start_address);

// The main window: label "main", 1280 x 800, at least 480 x 360, maximised and visible.
shell::WindowOptions main_window_options(std::string title, StartPage page,
                                         std::string init_script);

}  // namespace app
