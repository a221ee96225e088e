#include "main/window/window_rules.h"

#include <algorithm>

#include "main/common/script_quote.h"
#include "shell/url/url.h"

namespace app {
namespace {

constexpr std::size_t kLongestLabel = 48;

bool is_label_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

double clamp_side(std::optional<double> value, double fallback, double low, double high) {
    return std::clamp(value.value_or(fallback), low, high);
}

}  // namespace

WindowSize clamp_window_size(const SizeLimits& limits, std::optional<double> width,
                             std::optional<double> height) {
    return {clamp_side(width, limits.default_width, limits.min_width, limits.max_width),
            clamp_side(height, limits.default_height, limits.min_height, limits.max_height)};
}

std::string clean_window_label(std::optional<std::string_view> label) {
    std::string cleaned;
    for (const char c : label.value_or(kDefaultWindowLabel)) {
        if (cleaned.size() == kLongestLabel) {
            break;
        }
        if (is_label_char(c)) {
            cleaned += c;
        }
    }
    return cleaned.empty() ? std::string(kDefaultWindowLabel) : cleaned;
}

CheckedAddress check_panel_host_address(std::string_view url, std::string_view panel_address) {
    const std::optional<shell::url::Url> panel = shell::url::parse(panel_address);
    if (!panel) {
        return {AddressCheck::no_panel_address, {}};
    }
    const std::optional<shell::url::Url> given = shell::url::parse(url);
    if (!given) {
        return {AddressCheck::bad_address, {}};
    }
    if (given->scheme != "https" || given->host != panel->host) {
        return {AddressCheck::foreign_host, {}};
    }
    return {AddressCheck::accepted, shell::url::href(*given)};
}

std::string extra_window_init_script(std::string_view panel_address, std::string_view bridge) {
    const std::optional<shell::url::Url> panel = shell::url::parse(panel_address);
    if (!panel) {
        return {};
    }
    std::string script = "window.__TL_PANEL_URL=";
    script += quote_script_string(shell::url::href(*panel));
    script += ";\n";
    script += bridge;
    return script;
}

}  // namespace app
