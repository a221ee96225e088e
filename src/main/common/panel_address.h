// The panel's built-in address: every same-host test of the program compares with its host.
#pragma once

#include <array>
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

}  // namespace app
