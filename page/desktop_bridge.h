#pragma once

#include <string_view>

namespace page {

// The desktop bridge page script (speech bridge, launcher guard), with the platform domain of
// this build filled in. It is appended unchanged to every window's initialisation script.
std::string_view desktop_bridge_script();

}  // namespace page
