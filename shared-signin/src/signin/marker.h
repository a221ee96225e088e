// signed-out-at: the time of the last sign-out everywhere on this machine, polled by every
// running app of the platform. One signed decimal and a line feed; anything else reads as 0.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace signin {

// The marker's value from the file's text: trimmed of white space, then an optional sign and
// decimal digits in the signed 64-bit range; 0 for anything else.
std::int64_t parse_signed_out_at(std::string_view text);

// The marker of `dir`; 0 when it is missing, unreadable, not UTF-8 or malformed.
std::int64_t read_signed_out_at(const std::filesystem::path& dir);

// Writes max(now_ms, previous marker + 1), so the marker only grows even when this process's
// clock lags. Called with the device lock held; failures are ignored.
void write_signed_out_at(const std::filesystem::path& dir);

}  // namespace signin
