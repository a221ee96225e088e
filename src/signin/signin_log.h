// The diagnostic lines of the shared sign-in: "[tolvo-signin] " + message + a line feed on
// standard error. Callers never pass a token, a ticket or a record.
#pragma once

#include <string_view>

namespace app {

// Writes the line with one write, so that lines of several threads never interleave.
void signin_log(std::string_view message);

}  // namespace app
