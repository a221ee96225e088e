// The pure rules of the window commands: size limits, label cleaning, the panel-host check of
// the addresses that pages ask to open, and the initialisation script of extra windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

struct SizeLimits {
    double default_width;
    double min_width;
    double max_width;
    double default_height;
    double min_height;
    double max_height;
};

// tolvo_window_ctl "size" and tolvo_open_window.
inline constexpr SizeLimits kWindowCtlSize{1280, 320, 7680, 800, 240, 4320};
inline constexpr SizeLimits kOpenWindowSize{1280, 480, 7680, 800, 360, 4320};

struct WindowSize {
    double width;
    double height;
    bool operator==(const WindowSize&) const = default;
};

// The default for an absent side, then the value clamped into its range.
WindowSize clamp_window_size(const SizeLimits& limits, std::optional<double> width,
                             std::optional<double> height);

inline constexpr std::string_view kDefaultWindowLabel = "tolvo-game";

// The ASCII letters, digits, "_" and "-" of `label`, in order, at most 48 of them; the default
// label when none remains or `label` is absent.
std::string clean_window_label(std::optional<std::string_view> label);

enum class AddressCheck { accepted, no_panel_address, bad_address, foreign_host };

struct CheckedAddress {
    AddressCheck check;
    std::string normalized;  // the serialised address when accepted
};

// Whether `url` is an https address on the host of `panel_address` (both parsed as URLs).
CheckedAddress check_panel_host_address(std::string_view url, std::string_view panel_address);

// "window.__TL_PANEL_URL=" with the quoted, normalised panel address, then `bridge`.
// Empty when the panel address does not parse.
std::string extra_window_init_script(std::string_view panel_address, std::string_view bridge);

}  // namespace app
