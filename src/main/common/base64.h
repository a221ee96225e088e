// Decoder of the base64 chunks that pages send for downloads (self-update and Vesket).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Decodes standard-alphabet base64 leniently: tab, line feed, carriage return and space are
// skipped anywhere, the first "=" ends the input (whatever follows is not looked at), leftover
// bits of an incomplete final group are dropped, and any other byte fails with "bad base64".
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

}  // namespace app
