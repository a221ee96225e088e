// Starting an installed program for the Vesket store page.
#pragma once

#include <string_view>

#include "main/common/command_outcome.h"

namespace app {

// `path` without the double quotes at its ends (a page may send a quoted path).
std::string_view strip_double_quotes(std::string_view path);

// Whether the path, in full Unicode lower case, holds "tolvo" or the platform's Persian name
// anywhere (folders included). `path` must be valid UTF-8.
bool names_tolvo_program(std::string_view path);

// tolvo_vesket_launch: the name test ("not a Tolvo program"), then the existence test
// following links ("not installed"), then the start with no arguments, the program's own
// streams, environment and working directory. The child is not waited for here: the event
// loop reaps it when it ends.
CommandOutcome launch_app(std::string_view path);

}  // namespace app
