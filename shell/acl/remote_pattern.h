// The URL pattern of a remote entry of the command permission table.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "url_pattern/url_pattern.h"

namespace shell::acl {

// The constructor string is parsed, then a missing or empty search or hash becomes "*" and a
// missing or empty pathname, or the pathname "/", becomes "*" before compiling. So
// "https://host" admits every page of that origin. A string that names no protocol is refused.
std::expected<url_pattern::UrlPattern, std::string> compile_remote_entry_pattern(
    std::string_view text);

}  // namespace shell::acl
