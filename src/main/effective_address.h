// The choice of the panel address the program starts from: the built-in one, or an address of
// the same host given on the command line.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

// The address the main window is given: `candidate` exactly as written when it parses as an
// https address whose serialised host equals the host of `builtin`, else `builtin`.
std::string choose_panel_address(std::optional<std::string_view> candidate,
                                 std::string_view builtin);

// The effective panel address for the process arguments (the program name first): only the
// first argument after the program name is a candidate.
std::string effective_panel_address(std::span<const std::string> args);

}  // namespace app
