#include "config/manifests.h"

#include <set>

#include <gtest/gtest.h>

#include "expected_commands.h"

namespace {

using config_test::own_commands;
using config_test::shell_commands;

std::string hyphens(std::string s) {
    for (char& c : s) {
        if (c == '_') {
            c = '-';
        }
    }
    return s;
}

TEST(AppManifest, HoldsTheAllowPermissionsThenTheDenyPermissionsInOrder) {
    auto manifest = config::app_manifest();
    EXPECT_FALSE(manifest.default_set);
    EXPECT_TRUE(manifest.permission_sets.empty());
    ASSERT_EQ(manifest.permissions.size(), 2 * own_commands.size());
    for (std::size_t i = 0; i < own_commands.size(); ++i) {
        const auto& allow = manifest.permissions[i];
        EXPECT_EQ(allow.identifier, "allow-" + hyphens(own_commands[i]));
        EXPECT_FALSE(allow.description);
        EXPECT_EQ(allow.commands_allow, std::vector<std::string>{own_commands[i]});
        EXPECT_TRUE(allow.commands_deny.empty());
        const auto& deny = manifest.permissions[own_commands.size() + i];
        EXPECT_EQ(deny.identifier, "deny-" + hyphens(own_commands[i]));
        EXPECT_TRUE(deny.commands_allow.empty());
        EXPECT_EQ(deny.commands_deny, std::vector<std::string>{own_commands[i]});
    }
}

TEST(AppManifest, DerivesIdentifiersFromCommandNames) {
    auto manifest = config::app_manifest();
    const std::pair<const char*, const char*> cases[] = {
        {"allow-tolvo-signin-forget-here", "tolvo_signin_forget_here"},
        {"allow-tolvo-window-ctl", "tolvo_window_ctl"},
        {"deny-tolvo-window-ctl", "tolvo_window_ctl"},
        {"allow-pemi-devtools", "pemi_devtools"},
        {"deny-tts-stop", "tts_stop"},
    };
    for (const auto& [identifier, command] : cases) {
        const auto* permission = config::find_permission(manifest, identifier);
        ASSERT_NE(permission, nullptr) << identifier;
        auto& commands = std::string_view(identifier).starts_with("allow-")
                             ? permission->commands_allow
                             : permission->commands_deny;
        EXPECT_EQ(commands, std::vector<std::string>{command}) << identifier;
    }
    EXPECT_EQ(config::find_permission(manifest, "allow-tolvo_window_ctl"), nullptr);
}

TEST(Manifests, AreTheAppManifestAndTheShellsTen) {
    auto manifests = config::all_manifests();
    std::vector<std::string> names;
    for (const auto& [name, manifest] : manifests) {
        names.push_back(name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"__app-acl__", "core", "core:app", "core:event",
                                        "core:image", "core:menu", "core:path", "core:resources",
                                        "core:tray", "core:webview", "core:window"}));
    ASSERT_TRUE(manifests.at("core").default_set);
    EXPECT_EQ(manifests.at("core").default_set->permissions,
              (std::vector<std::string>{
                  "core:app:default", "core:event:default", "core:image:default",
                  "core:menu:default", "core:path:default", "core:resources:default",
                  "core:tray:default", "core:webview:default", "core:window:default"}));
}

// The groups' default sets list exactly the table's 92 shell commands.
TEST(Manifests, ShellDefaultSetsListTheShellCommands) {
    auto manifests = config::shell_manifests();
    std::set<std::string> listed;
    for (const auto& [name, manifest] : manifests) {
        if (name == "core") {
            continue;
        }
        ASSERT_TRUE(manifest.default_set) << name;
        std::string group = name.substr(std::string("core:").size());
        for (const auto& identifier : manifest.default_set->permissions) {
            const auto* permission = config::find_permission(manifest, identifier);
            ASSERT_NE(permission, nullptr) << name << " " << identifier;
            for (const auto& command : permission->commands_allow) {
                EXPECT_TRUE(listed.insert("plugin:" + group + "|" + command).second);
            }
        }
    }
    EXPECT_EQ(listed, std::set<std::string>(shell_commands.begin(), shell_commands.end()));
    EXPECT_EQ(listed.size(), 92u);
}

}  // namespace
