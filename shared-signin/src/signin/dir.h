// The per-user sign-in directory shared by the platform's desktop apps, and the wall clock they
// all use. Other apps compute the same directory, so the name rule must not change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace signin {

// Low 32 bits of the 64-bit FNV-1a hash of `bytes`, worked out in 32-bit arithmetic.
std::uint32_t fnv1a64_low32(std::string_view bytes);

// "tolvo-signin-" and the hash of `home` as 8 lower-case hex digits.
std::string signin_dir_name(std::string_view home);

// TOLVO_SIGNIN_DIR when set and not empty; else XDG_RUNTIME_DIR (when set and not empty) or the
// temp directory, joined with signin_dir_name($HOME). Read afresh every call; creates nothing.
std::filesystem::path signin_dir();

// Milliseconds since the Unix epoch on the wall clock; 0 before the epoch.
std::int64_t now_ms();

}  // namespace signin
