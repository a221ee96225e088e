// The three remote patterns of the command permission table against page addresses.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "acl/remote_pattern.h"
#include "tolvo_settings.h"
#include "url/url.h"
#include "url_pattern/url_pattern.h"

namespace {

namespace settings = tolvo::settings;
namespace up = shell::url_pattern;

// Writes the build's host names into a text: {panel}, {second} and {domain}.
std::string expand(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        std::string_view replacement;
        std::size_t length = 0;
        for (const auto& [key, value] : {std::pair{"{panel}", settings::panel_host},
                                         std::pair{"{second}", settings::second_host},
                                         std::pair{"{domain}", settings::platform_domain}}) {
            if (text.starts_with(key)) {
                replacement = value;
                length = std::string_view(key).size();
            }
        }
        if (length > 0) {
            out += replacement;
            text.remove_prefix(length);
        } else {
            out += text.front();
            text.remove_prefix(1);
        }
    }
    return out;
}

up::UrlPattern remote(std::string_view text) {
    auto pattern = shell::acl::compile_remote_entry_pattern(expand(text));
    EXPECT_TRUE(pattern) << text << ": " << pattern.error();
    return pattern ? *pattern : up::UrlPattern{};
}

bool admits(const up::UrlPattern& pattern, const std::string& address) {
    const auto url = shell::url::parse(address);
    EXPECT_TRUE(url) << "unparsable address " << address;
    return url && up::matches(pattern, *url);
}

struct AddressCase {
    const char* address;
    bool panel;   // "https://{panel}"
    bool second;  // "https://{second}"
    bool domain;  // "https://*.{domain}"
};

TEST(RemotePattern, PageAddressesAgainstTheThreePatterns) {
    const up::UrlPattern panel = remote("https://{panel}");
    const up::UrlPattern second = remote("https://{second}");
    const up::UrlPattern domain = remote("https://*.{domain}");
    const AddressCase cases[] = {
        // Any path, query and fragment of the panel server over https.
        {"https://{panel}", true, false, true},
        {"https://{panel}/", true, false, true},
        {"https://{panel}/app/ormelith?standalone=1&sv=1.0.0.13#top", true, false, true},
        {"https://{panel}/a/b/c/?x=%20y", true, false, true},
        // The URL parser lower-cases the host before matching.
        {"https://PANEL.{domain}/", true, false, true},
        // The default port only; an explicit ":443" is the default port.
        {"https://{panel}:443/app", true, false, true},
        {"https://{panel}:8443/app", false, false, false},
        {"https://{panel}:80/", false, false, false},
        // Nothing but https.
        {"http://{panel}/", false, false, false},
        {"wss://{panel}/", false, false, false},
        {"file:///{panel}/", false, false, false},
        // User name and password are not named by the patterns, so any are admitted.
        {"https://user:secret@{panel}/", true, false, true},
        {"https://user@{second}/", false, true, true},
        // The host decides, not text that merely looks like it.
        {"https://{panel}@evil.example/", false, false, false},
        {"https://{panel}.evil.example/", false, false, false},
        {"https://evil.example/{panel}", false, false, false},
        {"https://evil.example/?{panel}", false, false, false},
        {"https://evil{domain}/", false, false, false},
        {"https://{panel}./", false, false, false},  // a trailing dot is another host name
        // Every sub-domain of the platform domain at any depth, not the bare domain.
        {"https://{second}/x", false, true, true},
        {"https://a.b.c.{domain}/", false, false, true},
        {"https://{domain}/", false, false, false},
        // An empty first label is a valid host name that ends in ".{domain}", and '*' may
        // match nothing.
        {"https://.{domain}/", false, false, true},
        {"http://a.{domain}/", false, false, false},
    };
    for (const AddressCase& c : cases) {
        const std::string address = expand(c.address);
        SCOPED_TRACE(address);
        EXPECT_EQ(admits(panel, address), c.panel);
        EXPECT_EQ(admits(second, address), c.second);
        EXPECT_EQ(admits(domain, address), c.domain);
    }
}

TEST(RemotePattern, ComponentsOfTheCompiledPatterns) {
    const up::UrlPattern panel = remote("https://{panel}");
    EXPECT_EQ(panel.protocol.pattern, "https");
    EXPECT_EQ(panel.username.pattern, "*");
    EXPECT_EQ(panel.password.pattern, "*");
    EXPECT_EQ(panel.hostname.pattern, settings::panel_host);
    EXPECT_EQ(panel.port.pattern, "");
    EXPECT_EQ(panel.pathname.pattern, "*");
    EXPECT_EQ(panel.search.pattern, "*");
    EXPECT_EQ(panel.hash.pattern, "*");
    const up::UrlPattern domain = remote("https://*.{domain}");
    EXPECT_EQ(domain.hostname.pattern, "*." + std::string(settings::platform_domain));
    EXPECT_EQ(domain.port.pattern, "");
}

// The rule turns an empty or missing search and hash, and a missing, empty or "/" pathname,
// into "*"; a named path or query stays as written.
TEST(RemotePattern, EntryRuleWidensOnlyWhatTheTextLeavesOpen) {
    struct Case {
        const char* text;
        const char* pathname;
        const char* search;
        const char* hash;
    };
    const Case cases[] = {
        {"https://{panel}", "*", "*", "*"},
        {"https://{panel}/", "*", "*", "*"},
        {"https://{panel}/?#", "*", "*", "*"},
        {"https://{panel}?q", "*", "q", "*"},
        {"https://{panel}/app/*", "/app/*", "*", "*"},
        {"https://{panel}/app#top", "/app", "*", "top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const up::UrlPattern pattern = remote(c.text);
        EXPECT_EQ(pattern.pathname.pattern, c.pathname);
        EXPECT_EQ(pattern.search.pattern, c.search);
        EXPECT_EQ(pattern.hash.pattern, c.hash);
    }
    // Without the rule, "https://host/" names the root page only.
    const auto root_only = up::compile(expand("https://{panel}/"));
    ASSERT_TRUE(root_only) << root_only.error();
    EXPECT_TRUE(admits(*root_only, expand("https://{panel}/?any#thing")));
    EXPECT_FALSE(admits(*root_only, expand("https://{panel}/app")));
    EXPECT_TRUE(admits(remote("https://{panel}/"), expand("https://{panel}/app")));
}

TEST(RemotePattern, TextsThatAreNoAbsolutePatternAreRefused) {
    for (const char* text : {"", "{panel}", "/app/*", "?q=1", "https://exa mple.com",
                             "https://{panel}:99999", "https://(panel|app).{domain}"}) {
        SCOPED_TRACE(text);
        const auto pattern = shell::acl::compile_remote_entry_pattern(expand(text));
        EXPECT_FALSE(pattern);
        if (!pattern) {
            EXPECT_FALSE(pattern.error().empty());
        }
    }
}

}  // namespace
