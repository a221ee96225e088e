/*
 * Builds the path from HOME alone and touches no disk, so the folder may not exist yet.
 */
#include "vesket/install_folder.h"

#include <cstdlib>

#include <glib.h>

namespace app {

std::optional<std::filesystem::path> install_folder() {
    const char* home = std::getenv("HOME");
    if (!home || !g_utf8_validate(home, -1, nullptr)) {
        return std::nullopt;
    }
    return std::filesystem::path(home) / "Applications";
}

}  // namespace app
