// Splitting a constructor string ("https://*.example.com/:path*?q#h") into the pattern text
// of each URL component.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "url_pattern/error.h"

namespace shell::url_pattern::detail {

// Pattern text per component; a component the input does not name is absent.
struct PatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
    std::optional<std::string> base_url;
};

Result<PatternInit> parse_constructor_string(std::string_view input);

}  // namespace shell::url_pattern::detail
