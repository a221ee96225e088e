// The initialisation script of the main window, run in its top frame before any page script.
#pragma once

#include <string>
#include <string_view>

namespace app {

// "window.__TL_PANEL_URL=" and "window.__TL_BOOT_LANG=" with the quoted values, one per line,
// followed by `bridge`.
std::string main_window_init_script(std::string_view panel_address, std::string_view boot_lang,
                                    std::string_view bridge);

}  // namespace app
