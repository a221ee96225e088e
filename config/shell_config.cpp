#include "config/shell_config.h"

#include <memory>

namespace config {

shell::ShellConfig to_shell_config(AppContext context) {
    shell::ShellConfig out;
    out.permissions = std::move(context.permissions);
    // The shell may look assets up from any thread for the whole run; the table is shared
    // read-only.
    auto assets = std::make_shared<const LocalAssets>(std::move(context.assets));
    out.local_asset = [assets](std::string_view path) { return load_local_asset(*assets, path); };
    out.window_icon = std::move(context.window_icon);
    if (context.global_api_script) {
        out.global_api_scripts = std::move(*context.global_api_script);
    }
    out.name = std::move(context.config.product_name);
    out.version = std::move(context.config.version);
    out.identifier = std::move(context.config.identifier);
    return out;
}

}  // namespace config
