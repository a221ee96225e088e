#include "main/init_script.h"

#include "main/common/script_quote.h"

namespace app {

std::string main_window_init_script(std::string_view panel_address, std::string_view boot_lang,
                                    std::string_view bridge) {
    std::string script = "window.__TL_PANEL_URL=";
    script += quote_script_string(panel_address);
    script += ";\nwindow.__TL_BOOT_LANG=";
    script += quote_script_string(boot_lang);
    script += ";\n";
    script += bridge;
    return script;
}

}  // namespace app
