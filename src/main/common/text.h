// Small text helpers shared by the program's commands: Unicode white-space trimming, letter
// case, and conversion of possibly invalid UTF-8 into valid text.
#pragma once

#include <string>
#include <string_view>

namespace app {

// True for the characters of the Unicode White_Space property.
bool is_white_space(char32_t c);

// `text` without leading and trailing Unicode white space. `text` must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// `text` with A-Z lowered to a-z; every other byte stays as it is.
std::string ascii_lower(std::string_view text);

// Full Unicode lower case, independent of the process locale (U+0130 becomes "i" followed by
// U+0307). `text` must be valid UTF-8.
std::string unicode_lower(std::string_view text);

// `bytes` as valid UTF-8, decoded as browsers decode it: each maximal invalid part becomes
// one U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace app
