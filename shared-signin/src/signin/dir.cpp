#include "signin/dir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "signin/text.h"

namespace signin {
namespace {

// Value of an environment variable that is set and not empty.
const char* non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::filesystem::path temp_dir() {
    // TMPDIR counts whenever it is set, even empty, as the other apps' temp-dir rule does.
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr ? std::filesystem::path(tmpdir) : std::filesystem::path("/tmp");
}

}  // namespace

std::uint32_t fnv1a64_low32(std::string_view bytes) {
    // The low 32 bits of the 64-bit offset basis and prime: the upper bits of a 64-bit product
    // never reach the lower ones, so 32-bit arithmetic gives the same low half.
    std::uint32_t hash = 0x84222325u;
    for (unsigned char byte : bytes) {
        hash = (hash ^ byte) * 0x1b3u;
    }
    return hash;
}

std::string signin_dir_name(std::string_view home) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(fnv1a64_low32(home)));
    return std::string("tolvo-signin-") + digits;
}

std::filesystem::path signin_dir() {
    if (const char* explicit_dir = non_empty_env("TOLVO_SIGNIN_DIR")) {
        return explicit_dir;
    }
    const char* runtime_dir = non_empty_env("XDG_RUNTIME_DIR");
    std::filesystem::path base =
        runtime_dir != nullptr ? std::filesystem::path(runtime_dir) : temp_dir();
    // HOME counts only as valid UTF-8 text; otherwise it contributes no bytes.
    std::string_view home;
    if (const char* value = std::getenv("HOME"); value != nullptr && is_valid_utf8(value)) {
        home = value;
    }
    return base / signin_dir_name(home);
}

std::int64_t now_ms() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return ms > 0 ? static_cast<std::int64_t>(ms) : 0;
}

}  // namespace signin
