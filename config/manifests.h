// Permission manifests: named groups of command permissions from which the permission table is
// resolved. The program's own manifest is "__app-acl__"; the window shell has "core" and one
// manifest per command group ("core:app", ...).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// One permission: the commands it allows or denies. Scope and platform limits are never used
// by this program and so are not modelled.
struct CommandPermission {
    std::string identifier;
    std::optional<std::string> description;
    std::vector<std::string> commands_allow;
    std::vector<std::string> commands_deny;
};

// A named set of permission identifiers, either of the same manifest ("allow-version") or of
// another one ("core:app:default").
struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;
};

struct PermissionManifest {
    std::optional<PermissionSet> default_set;
    std::vector<CommandPermission> permissions;  // in the order they were inserted
    std::vector<PermissionSet> permission_sets;
};

using Manifests = std::map<std::string, PermissionManifest, std::less<>>;

inline constexpr std::string_view app_manifest_name = "__app-acl__";

// "__app-acl__": an allow- permission for each own command, then a deny- permission for each.
PermissionManifest app_manifest();

// The window shell's ten manifests: "core" (whose default set gathers the groups' default sets)
// and "core:<group>" for each group, with an allow- permission per default command.
Manifests shell_manifests();

// All eleven, "__app-acl__" first.
Manifests all_manifests();

const CommandPermission* find_permission(const PermissionManifest& manifest,
                                         std::string_view identifier);

}  // namespace config
