// Splitting a constructor string ("https://*.example.com/:path*?q#h") into the pattern text
// of each URL component.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "url_pattern/error.h"
#include "url_pattern/url_pattern.h"

namespace shell::url_pattern::detail {

using shell::url_pattern::PatternInit;

Result<PatternInit> parse_constructor_string(std::string_view input);

}  // namespace shell::url_pattern::detail
