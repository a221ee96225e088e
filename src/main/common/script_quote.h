// Writes a text as a double-quoted script string literal for the windows' init scripts.
#pragma once

#include <string>
#include <string_view>

namespace app {

// `text` between double quotes: backslash and double quote escaped; line feed, carriage
// return, tab and NUL as "\n", "\r", "\t", "\0"; other control characters, characters without
// a printable form and grapheme-extending characters as "\u{hex}"; everything else as is.
// Invalid UTF-8 is read as U+FFFD.
std::string quote_script_string(std::string_view text);

// True for characters that are written as "\u{hex}" by quote_script_string.
bool needs_code_point_escape(char32_t c);

}  // namespace app
