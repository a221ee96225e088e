#include "main/common/installer_name.h"

#include <array>

#include "main/common/text.h"

namespace app {
namespace {

constexpr std::size_t kMaxNameBytes = 128;

bool is_kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

}  // namespace

std::expected<std::string, std::string> installer_file_name(std::string_view proposed) {
    const std::size_t separator = proposed.find_last_of("/\\");
    const std::string_view last =
        separator == std::string_view::npos ? proposed : proposed.substr(separator + 1);

    std::string name;
    for (const char c : last) {
        if (is_kept(c)) {
            name += c;
        }
    }
    const std::size_t first = name.find_first_not_of('.');
    if (first == std::string::npos) {
        name.clear();
    } else {
        name = name.substr(first, name.find_last_not_of('.') - first + 1);
    }
    if (name.empty() || name.size() > kMaxNameBytes) {
        return std::unexpected(std::string("bad installer name"));
    }

    const std::string lower = ascii_lower(name);
    constexpr std::array<std::string_view, 4> kEndings = {".exe", ".msi", ".appimage", ".deb"};
    for (const std::string_view ending : kEndings) {
        if (lower.ends_with(ending)) {
            return name;
        }
    }
    return std::unexpected(std::string("unsupported installer kind"));
}

}  // namespace app
