// Turns a file name proposed by a page into a safe local name for a downloaded installer.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace app {

// Keeps the ASCII letters, digits, "-", "." and "_" of the last path component ("/" or "\"),
// trims dots at both ends, allows 1..128 bytes ("bad installer name") and requires one of the
// endings ".exe", ".msi", ".appimage", ".deb" in any letter case ("unsupported installer
// kind"). The answer keeps its letter case.
std::expected<std::string, std::string> installer_file_name(std::string_view proposed);

}  // namespace app
