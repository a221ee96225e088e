// Building a URL pattern from the pattern text of its components; the public entry points are
// thin wrappers that keep only the error text.
#pragma once

#include <optional>
#include <string_view>

#include "url_pattern/constructor_parser.h"
#include "url_pattern/error.h"
#include "url_pattern/url_pattern.h"

namespace shell::url_pattern::detail {

// Fills in what `init` leaves out (from its base URL, else wildcards), drops the scheme's
// default port and compiles each component.
Result<UrlPattern> create(const PatternInit& init);

// A constructor string, relative ones resolved against `base_url`.
Result<UrlPattern> create_from_constructor_string(std::string_view input,
                                                  std::optional<std::string_view> base_url);

}  // namespace shell::url_pattern::detail
