#include "config/compiled_resources.h"

#include <string>

#include <gio/gio.h>

#include "shell/gobject_ptr.h"

// The generated header declares its functions without C linkage guards.
extern "C" {
#include "config_resources.h"
}

namespace config {

std::optional<std::vector<std::uint8_t>> compiled_resource(std::string_view name) {
    std::string path = "/io/tolvo/desktop/ormelith/config/";
    path.append(name);
    // Looked up in this library's own resource, so no other resource of the process can
    // shadow a name.
    shell::AdoptedRef<GBytes> bytes(g_resource_lookup_data(
        tolvo_config_get_resource(), path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    if (!bytes) {
        return std::nullopt;
    }
    gsize size = 0;
    auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes.get(), &size));
    return std::vector<std::uint8_t>(data, data + size);
}

}  // namespace config
