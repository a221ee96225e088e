// The shell's page API script (window.__TL_SHELL__), compiled into the shell_types target.
#pragma once

#include <string_view>

namespace shell {

// The script's text, with the placeholders that the shell fills in for each run.
std::string_view page_api_script();

}  // namespace shell
