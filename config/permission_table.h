// The grant of this program and its resolution, with the manifests, into the permission table
// the window shell admits commands by.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "config/manifests.h"
#include "shell/acl/permission_table.h"

namespace config {

// Which pages, in which windows, get which permissions.
struct Capability {
    bool local = false;                        // local pages admitted
    std::vector<std::string> remote_patterns;  // URL pattern texts of admitted remote pages
    std::vector<std::string> windows;          // window label globs
    std::vector<std::string> webviews;         // web-view label globs
    std::vector<std::string> permissions;      // permission or permission-set identifiers
};

// "https://<panel host>", "https://<second host>", "https://*.<platform domain>".
std::vector<std::string> remote_origin_patterns();

// "main", "tolvo-battle-*", "private-*".
std::vector<std::string> window_label_globs();

// Local and the remote origins, the three window globs, "core:default" and the allow-
// permission of every own command.
Capability app_capability();

// Resolves `grant` against `manifests`: every command its permissions allow gets one entry for
// local pages (when granted) and one per remote pattern, each with its own copy of the label
// globs. Fails on an unknown permission identifier or a pattern that does not compile.
std::expected<shell::acl::PermissionTable, std::string> resolve_permission_table(
    const Manifests& manifests, const Capability& grant);

}  // namespace config
