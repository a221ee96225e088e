#include "config/window_icon.h"

#include "config/compiled_resources.h"

namespace config {

std::expected<WindowIcon, std::string> compiled_window_icon() {
    constexpr int side = 32;
    auto pixels = compiled_resource("window-icon.rgba");
    if (!pixels) {
        return std::unexpected("the window icon is missing");
    }
    if (pixels->size() != std::size_t{side} * side * 4) {
        return std::unexpected("the window icon has " + std::to_string(pixels->size()) +
                               " bytes, not 32 x 32 RGBA");
    }
    return WindowIcon{side, side, std::move(*pixels)};
}

}  // namespace config
