// The panel's built-in address and the choice of the address the main window starts from.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tolvo_settings.h"

namespace app {

namespace detail {
inline constexpr std::string_view kPanelScheme = "https://";
inline constexpr std::string_view kPanelPathAndQuery = "/app/ormelith?standalone=1&sv=1.0.0.13";
inline constexpr auto kPanelAddressText = [] {
    std::array<char,
               kPanelScheme.size() + tolvo::settings::panel_host.size() + kPanelPathAndQuery.size()>
        text{};
    auto out = text.begin();
    for (const std::string_view part :
         {kPanelScheme, tolvo::settings::panel_host, kPanelPathAndQuery}) {
        for (const char c : part) {
            *out++ = c;
        }
    }
    return text;
}();
}  // namespace detail

// The built-in panel address, on the panel server of the build's settings. Every same-host
// test of the program compares with the host of this address.
inline constexpr std::string_view panel_address{detail::kPanelAddressText.data(),
                                                detail::kPanelAddressText.size()};

// The address the main window is given: `candidate` exactly as written when it parses as an
// https address whose serialised host equals the host of `builtin`, else `builtin`.
std::string choose_panel_address(std::optional<std::string_view> candidate,
                                 std::string_view builtin);

// The effective panel address for the process arguments (the program name first): only the
// first argument after the program name is a candidate.
std::string effective_panel_address(std::span<const std::string> args);

}  // namespace app
