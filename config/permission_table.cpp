#include "config/permission_table.h"

#include <set>
#include <string_view>

#include "config/commands.h"
#include "shell/acl/remote_pattern.h"
#include "tolvo_settings.h"

namespace config {
namespace {

using shell::acl::ContextKind;
using shell::acl::LabelGlob;
using shell::acl::PermissionEntry;

struct CommandKeys {
    std::set<std::string> allowed;
    std::set<std::string> denied;
};

// A shell group's manifest "core:<group>" names its commands "plugin:<group>|<command>"; the
// program's own manifest names them as they stand.
std::string command_key(std::string_view manifest, const std::string& command) {
    constexpr std::string_view core_prefix = "core:";
    if (manifest.starts_with(core_prefix)) {
        return shell_command_key(manifest.substr(core_prefix.size()), command);
    }
    return command;
}

// Collects the command keys of one identifier: "<manifest>:<name>", or a bare name of the
// program's own manifest; the name "default" stands for the manifest's default set.
std::expected<void, std::string> collect(const Manifests& manifests, std::string_view identifier,
                                         std::string_view context_manifest, CommandKeys& keys,
                                         std::set<std::string>& visited) {
    std::string_view manifest_name = context_manifest;
    std::string_view name = identifier;
    if (auto colon = identifier.rfind(':'); colon != std::string_view::npos) {
        manifest_name = identifier.substr(0, colon);
        name = identifier.substr(colon + 1);
    }
    std::string qualified = std::string(manifest_name) + ":" + std::string(name);
    if (!visited.insert(qualified).second) {
        return {};
    }
    auto manifest = manifests.find(manifest_name);
    if (manifest == manifests.end()) {
        return std::unexpected("unknown permission manifest \"" + std::string(manifest_name) +
                               "\" in \"" + std::string(identifier) + "\"");
    }
    const PermissionSet* set = nullptr;
    if (name == "default" && manifest->second.default_set) {
        set = &*manifest->second.default_set;
    }
    for (const auto& candidate : manifest->second.permission_sets) {
        if (set == nullptr && candidate.identifier == name) {
            set = &candidate;
        }
    }
    if (set != nullptr) {
        for (const auto& member : set->permissions) {
            if (auto ok = collect(manifests, member, manifest_name, keys, visited); !ok) {
                return ok;
            }
        }
        return {};
    }
    const CommandPermission* permission = find_permission(manifest->second, name);
    if (permission == nullptr) {
        return std::unexpected("unknown permission \"" + std::string(identifier) + "\"");
    }
    for (const auto& command : permission->commands_allow) {
        keys.allowed.insert(command_key(manifest_name, command));
    }
    for (const auto& command : permission->commands_deny) {
        keys.denied.insert(command_key(manifest_name, command));
    }
    return {};
}

std::vector<LabelGlob> globs(const std::vector<std::string>& patterns) {
    std::vector<LabelGlob> out;
    for (const auto& pattern : patterns) {
        out.push_back(LabelGlob{pattern});
    }
    return out;
}

// The entries every granted command gets: local first (when granted), then one per remote
// pattern in the grant's order.
std::expected<std::vector<PermissionEntry>, std::string> grant_entries(const Capability& grant) {
    std::vector<PermissionEntry> entries;
    if (grant.local) {
        entries.push_back(PermissionEntry{ContextKind::local, std::nullopt, globs(grant.windows),
                                          globs(grant.webviews)});
    }
    for (const auto& text : grant.remote_patterns) {
        auto pattern = shell::acl::compile_remote_entry_pattern(text);
        if (!pattern) {
            return std::unexpected("remote pattern \"" + text + "\": " + pattern.error());
        }
        entries.push_back(PermissionEntry{ContextKind::remote, std::move(*pattern),
                                          globs(grant.windows), globs(grant.webviews)});
    }
    return entries;
}

}  // namespace

std::vector<std::string> remote_origin_patterns() {
    using namespace tolvo::settings;
    return {"https://" + std::string(panel_host), "https://" + std::string(second_host),
            "https://*." + std::string(platform_domain)};
}

std::vector<std::string> window_label_globs() {
    return {"main", "tolvo-battle-*", "private-*"};
}

Capability app_capability() {
    Capability grant;
    grant.local = true;
    grant.remote_patterns = remote_origin_patterns();
    grant.windows = window_label_globs();
    grant.permissions.push_back("core:default");
    for (auto name : own_command_names()) {
        grant.permissions.push_back(allow_identifier(name));
    }
    return grant;
}

std::expected<shell::acl::PermissionTable, std::string> resolve_permission_table(
    const Manifests& manifests, const Capability& grant) {
    CommandKeys keys;
    std::set<std::string> visited;
    for (const auto& identifier : grant.permissions) {
        if (auto ok = collect(manifests, identifier, app_manifest_name, keys, visited); !ok) {
            return std::unexpected(ok.error());
        }
    }
    // The grant's patterns are compiled once; all its keys, allowed or denied, share them.
    auto entries = grant_entries(grant);
    if (!entries) {
        return std::unexpected(entries.error());
    }
    const shell::acl::PermissionEntries shared = shell::acl::share_entries(std::move(*entries));
    shell::acl::PermissionTable table;
    for (const auto& key : keys.allowed) {
        table.allowed.emplace(key, shared);
    }
    for (const auto& key : keys.denied) {
        table.denied.emplace(key, shared);
    }
    table.has_app_manifest = manifests.contains(app_manifest_name);
    return table;
}

}  // namespace config
