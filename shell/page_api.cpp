// The page API script, compiled in as a GResource of this library.
#include <gio/gio.h>

#include "shell/page_api.h"
extern "C" {
#include "shell_resources.h"
}

namespace shell {

std::string_view page_api_script() {
    // The resource data is static; looking it up once is enough.
    static const std::string_view script = [] {
        shell_page_register_resource();
        GBytes* bytes =
            g_resource_lookup_data(shell_page_get_resource(), "/io/tolvo/shell/shell_api.js",
                                   G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        if (!bytes) {
            return std::string_view();
        }
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // Kept for the whole run: the view points into it.
        return std::string_view(data, size);
    }();
    return script;
}

}  // namespace shell
