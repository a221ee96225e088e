#include "config/permission_table.h"

#include <set>

#include <gtest/gtest.h>

#include "expected_commands.h"
#include "tolvo_settings.h"
#include "url/url.h"

namespace {

using shell::acl::ContextKind;
using shell::acl::PermissionTable;

const PermissionTable& app_table() {
    static const PermissionTable table = [] {
        auto resolved =
            config::resolve_permission_table(config::all_manifests(), config::app_capability());
        if (!resolved) {
            ADD_FAILURE() << resolved.error();
            return PermissionTable{};
        }
        return std::move(*resolved);
    }();
    return table;
}

std::string host(std::string_view name) {
    return std::string(name);
}

TEST(PermissionTable, HoldsExactlyTheOwnAndShellCommandKeys) {
    std::set<std::string> expected(config_test::own_commands.begin(),
                                   config_test::own_commands.end());
    expected.insert(config_test::shell_commands.begin(), config_test::shell_commands.end());
    ASSERT_EQ(expected.size(), 118u);
    std::set<std::string> keys;
    for (const auto& [key, entries] : app_table().allowed) {
        keys.insert(key);
    }
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(app_table().denied.empty());
    EXPECT_TRUE(app_table().has_app_manifest);
}

TEST(PermissionTable, EveryKeyHasLocalThenTheThreeRemoteEntries) {
    const std::vector<std::string> globs = {"main", "tolvo-battle-*", "private-*"};
    for (const auto& [key, shared] : app_table().allowed) {
        const auto& entries = *shared;
        ASSERT_EQ(entries.size(), 4u) << key;
        EXPECT_EQ(entries[0].context, ContextKind::local) << key;
        EXPECT_FALSE(entries[0].remote_pattern) << key;
        for (std::size_t i = 1; i < 4; ++i) {
            EXPECT_EQ(entries[i].context, ContextKind::remote) << key << " entry " << i;
            EXPECT_TRUE(entries[i].remote_pattern) << key << " entry " << i;
        }
        for (const auto& entry : entries) {
            std::vector<std::string> patterns;
            for (const auto& glob : entry.window_patterns) {
                patterns.push_back(glob.pattern);
            }
            EXPECT_EQ(patterns, globs) << key;
            EXPECT_TRUE(entry.webview_patterns.empty()) << key;
        }
    }
}

TEST(PermissionTable, RemoteOriginPatternsComeFromTheSettings) {
    using namespace tolvo::settings;
    EXPECT_EQ(
        config::remote_origin_patterns(),
        (std::vector<std::string>{"https://" + host(panel_host), "https://" + host(second_host),
                                  "https://*." + host(platform_domain)}));
    const auto& entries = *app_table().allowed.at("tolvo_window_ctl");
    EXPECT_EQ(entries[1].remote_pattern->hostname.pattern, host(panel_host));
    EXPECT_EQ(entries[2].remote_pattern->hostname.pattern, host(second_host));
    EXPECT_EQ(entries[3].remote_pattern->hostname.pattern, "*." + host(platform_domain));
    for (std::size_t i = 1; i < 4; ++i) {
        const auto& pattern = *entries[i].remote_pattern;
        EXPECT_EQ(pattern.protocol.pattern, "https") << i;
        EXPECT_EQ(pattern.pathname.pattern, "*") << i;
        EXPECT_EQ(pattern.search.pattern, "*") << i;
        EXPECT_EQ(pattern.hash.pattern, "*") << i;
    }
}

// Which of the three remote entries (panel, second host, any sub-domain) admit a page address.
TEST(PermissionTable, RemoteEntriesMatchTheirOrigins) {
    using namespace tolvo::settings;
    struct Case {
        std::string address;
        bool panel, second, subdomain;
    };
    const std::string panel = host(panel_host), second = host(second_host),
                      domain = host(platform_domain);
    const Case cases[] = {
        {"https://" + panel + "/app/ormelith?standalone=1&sv=1.0.0.13", true, false, true},
        {"https://" + panel + "/", true, false, true},
        {"https://" + panel + "/a/b#frag", true, false, true},
        {"http://" + panel + "/app/ormelith", false, false, false},
        {"https://" + second + "/store?x=1", false, true, true},
        {"https://games." + domain + "/", false, false, true},
        {"https://a.b." + domain + "/", false, false, true},
        {"https://" + domain + "/", false, false, false},
        {"https://evil" + domain + "/", false, false, false},
        {"https://" + domain + ".evil.test/", false, false, false},
        {"app://localhost/index.html", false, false, false},
    };
    const auto& entries = *app_table().allowed.at("tts_speak");
    for (const auto& c : cases) {
        auto url = shell::url::parse(c.address);
        ASSERT_TRUE(url) << c.address;
        const bool expected[] = {c.panel, c.second, c.subdomain};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(shell::url_pattern::matches(*entries[i + 1].remote_pattern, *url),
                      expected[i])
                << c.address << " against entry " << i + 1;
        }
    }
}

TEST(PermissionTable, ResolutionFailuresAreValues) {
    auto bad_pattern = config::app_capability();
    bad_pattern.remote_patterns.push_back("https://(unclosed");
    auto failed = config::resolve_permission_table(config::all_manifests(), bad_pattern);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("https://(unclosed"), std::string::npos) << failed.error();

    auto unknown = config::app_capability();
    unknown.permissions.push_back("allow-tolvo-teleport");
    failed = config::resolve_permission_table(config::all_manifests(), unknown);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("allow-tolvo-teleport"), std::string::npos) << failed.error();
}

TEST(PermissionTable, DenyPermissionsResolveIntoTheDeniedMap) {
    auto grant = config::app_capability();
    grant.permissions = {"deny-tts-speak"};
    auto table = config::resolve_permission_table(config::all_manifests(), grant);
    ASSERT_TRUE(table) << table.error();
    EXPECT_TRUE(table->allowed.empty());
    ASSERT_EQ(table->denied.size(), 1u);
    EXPECT_EQ(table->denied.begin()->first, "tts_speak");
}

}  // namespace
