// Cases that matter to this program's own address checks, beyond the shared URL data.
#include <gtest/gtest.h>

#include "url/url.h"

namespace {

namespace url = shell::url;

struct HostCase {
    const char* input;
    const char* hostname;
    const char* origin;
};

TEST(Url, HostsOfPanelAddresses) {
    const HostCase cases[] = {
        // Host names compare in lower case, and the default port is dropped.
        {"https://PANEL.TOLVO.EXAMPLE:8443/x", "panel.tolvo.example",
         "https://panel.tolvo.example:8443"},
        {"https://panel.tolvo.example:443/app", "panel.tolvo.example",
         "https://panel.tolvo.example"},
        // Text before '@' is user information, not the host.
        {"https://panel.tolvo.example@evil.example/", "evil.example", "https://evil.example"},
        {"https://panel.tolvo.example:pw@evil.example/", "evil.example", "https://evil.example"},
        // A backslash ends the host in special schemes, as '/' does.
        {"https://evil.example\\@panel.tolvo.example/", "evil.example", "https://evil.example"},
        // Internationalised names become punycode; full-width dots are dots.
        {"https://bücher.tolvo.example/", "xn--bcher-kva.tolvo.example",
         "https://xn--bcher-kva.tolvo.example"},
        {"https://panel\uFF0Etolvo.example/", "panel.tolvo.example", "https://panel.tolvo.example"},
        {"http://0x7f.1/", "127.0.0.1", "http://127.0.0.1"},
        {"http://[0:0::1]:8080/", "[::1]", "http://[::1]:8080"},
    };
    for (const HostCase& c : cases) {
        const auto parsed = url::parse(c.input);
        ASSERT_TRUE(parsed) << c.input;
        EXPECT_EQ(url::hostname(*parsed), c.hostname) << c.input;
        EXPECT_EQ(url::origin(*parsed), c.origin) << c.input;
    }
}

TEST(Url, PanelAddressComponents) {
    const auto parsed =
        url::parse("https://panel.tolvo.example/app/ormelith?standalone=1&sv=1.0.0.13#top");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->scheme, "https");
    EXPECT_EQ(parsed->host, "panel.tolvo.example");
    EXPECT_FALSE(parsed->port);
    EXPECT_EQ(parsed->path, (std::vector<std::string>{"app", "ormelith"}));
    EXPECT_EQ(url::search(*parsed), "?standalone=1&sv=1.0.0.13");
    EXPECT_EQ(url::hash(*parsed), "#top");
}

TEST(Url, Rejects) {
    const char* const inputs[] = {
        "panel.tolvo.example/app",  // no scheme, no base
        "https://",                 // no host
        "https://panel.tolvo.example:65536/",
        "https://pa nel.tolvo.example/",
        "https://[::1/",
        "https://\xE2\x80\x8D.example/",  // a lone zero width joiner
        "https://xn--a.\xC3\x9F/",        // invalid punycode beside a Unicode label
    };
    for (const char* input : inputs) {
        EXPECT_FALSE(url::parse(input)) << input;
    }
}

TEST(Url, ResolvesAgainstBase) {
    const auto parsed = url::parse("../b/./c?q", "https://panel.tolvo.example/a/x/y");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(url::href(*parsed), "https://panel.tolvo.example/a/b/c?q");
    EXPECT_FALSE(url::parse("x", "not a url"));
}

TEST(Url, InvalidUtf8BecomesReplacementCharacter) {
    const auto parsed = url::parse("https://panel.tolvo.example/\xFF\xC3");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(url::pathname(*parsed), "/%EF%BF%BD%EF%BF%BD");
    EXPECT_FALSE(url::parse("https://\xFF.example/"));
}

TEST(Url, DomainToAscii) {
    EXPECT_EQ(url::domain_to_ascii("Bücher.Example"), "xn--bcher-kva.example");
    EXPECT_EQ(url::domain_to_ascii("ab--c.example"), "ab--c.example");
    EXPECT_FALSE(url::domain_to_ascii("ab--c.example", true));
    EXPECT_FALSE(url::domain_to_ascii(""));
    EXPECT_FALSE(url::domain_to_ascii("a b"));
}

}  // namespace
