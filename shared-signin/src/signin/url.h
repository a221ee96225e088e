// The browser hand-off address that opens the panel already signed in.
#pragma once

#include <string>
#include <string_view>

namespace signin {

// Keeps A-Z a-z 0-9 - . _ ~; every other byte becomes %XX with upper-case hex digits.
std::string pct_encode(std::string_view text);

// The path, query and fragment of an address (or of a path), always beginning with one "/":
// the part after "://" from its first "/", "?" or "#".
std::string same_origin_path(std::string_view address);

// signin_api_base + "/api/sso/session?ticket=…&next=…", both values percent-encoded.
std::string handoff_url(std::string_view ticket, std::string_view next);

}  // namespace signin
