/*
 * Turns the command tables into permission manifests: one for the program's own commands, one per
 * shell group, and a "core" one that holds only a default set. The default sets form two levels,
 * as the core set names each group's default and that in turn names the group's allow permissions.
 * Everything is built afresh on each call, and the results own their strings.
 */
#include "config/manifests.h"

#include "config/commands.h"

namespace config {
namespace {

CommandPermission allow_permission(std::string_view command) {
    return {allow_identifier(command), std::nullopt, {std::string(command)}, {}};
}

// Mirror image of the allow form: the command goes into the last list and the one before it stays
// empty.
CommandPermission deny_permission(std::string_view command) {
    return {deny_identifier(command), std::nullopt, {}, {std::string(command)}};
}

}  // namespace

PermissionManifest app_manifest() {
    PermissionManifest manifest;
    for (auto name : own_command_names()) {
        manifest.permissions.push_back(allow_permission(name));
    }
    // A second loop places all deny entries after all allow entries. This manifest gets no default
    // set, so its commands are not admitted through one.
    for (auto name : own_command_names()) {
        manifest.permissions.push_back(deny_permission(name));
    }
    return manifest;
}

Manifests shell_manifests() {
    Manifests manifests;
    PermissionSet core_default{"default", "Default core plugins set.", {}};
    for (const auto& group : shell_command_groups()) {
        std::string name = "core:" + std::string(group.group);
        PermissionSet group_default{
            "default", "Default permissions for the " + std::string(group.group) + " group.", {}};
        PermissionManifest manifest;
        for (auto command : group.commands) {
            manifest.permissions.push_back(allow_permission(command));
            // The set refers to permissions by identifier, so it must use the same function that
            // named the permission just added.
            group_default.permissions.push_back(allow_identifier(command));
        }
        manifest.default_set = std::move(group_default);
        // For the event group this adds "core:event:default". It has to come before the emplace,
        // which moves the name away.
        core_default.permissions.push_back(name + ":default");
        manifests.emplace(std::move(name), std::move(manifest));
    }
    PermissionManifest core;
    core.default_set = std::move(core_default);
    manifests.emplace("core", std::move(core));
    return manifests;
}

Manifests all_manifests() {
    Manifests manifests;
    manifests.emplace(std::string(app_manifest_name), app_manifest());
    // merge leaves a key that is already present untouched, so the program's own manifest would
    // win over a shell one of the same name.
    manifests.merge(shell_manifests());
    return manifests;
}

// Linear search for an exact identifier, returning the first hit or nullptr. The pointer refers
// into the manifest, so it must not outlive it or a change to its permission list.
const CommandPermission* find_permission(const PermissionManifest& manifest,
                                         std::string_view identifier) {
    for (const auto& permission : manifest.permissions) {
        if (permission.identifier == identifier) {
            return &permission;
        }
    }
    return nullptr;
}

}  // namespace config
