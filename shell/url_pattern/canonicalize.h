// The encoding callbacks: each validates a piece of fixed pattern text of one URL component
// and brings it into the form the URL parser gives that component, so that pattern text and
// parsed URLs compare byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "url_pattern/error.h"

namespace shell::url_pattern::detail {

Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
Result<std::string> canonicalize_hostname(std::string_view value);
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
// The default port of the pattern's own scheme is dropped elsewhere; this one treats the value
// as a port of an https URL, as the URL Pattern standard does.
Result<std::string> canonicalize_port(std::string_view value);
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

// True when the hostname pattern is an IPv6 address in brackets ("[", "{[" or "\[" first).
bool is_ipv6_hostname_pattern(std::string_view pattern);

}  // namespace shell::url_pattern::detail
