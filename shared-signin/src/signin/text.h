// Small text helpers shared by the sign-in files: UTF-8 validity and trimming of Unicode white
// space, which is how the other desktop apps trim the marker and the hand-off path.
#pragma once

#include <string_view>

namespace signin {

bool is_valid_utf8(std::string_view text);

// Drops Unicode White_Space characters (space, tab, CR, LF, no-break space, ...) at both ends;
// bytes that are not valid UTF-8 are never dropped.
std::string_view trim_white_space(std::string_view text);

}  // namespace signin
