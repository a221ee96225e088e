// Constructor strings: which components they name, how pattern text is canonicalised, what the
// groups capture, and which syntax is refused.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "url/url.h"
#include "url_pattern/url_pattern.h"

namespace {

namespace up = shell::url_pattern;

// Compiles text that must be valid. ASSERT_TRUE cannot be used in a function that returns a value,
// so a failure is recorded and an empty pattern lets the caller go on. The error is read only when
// the check fails.
up::UrlPattern compiled(std::string_view text) {
    auto pattern = up::compile(text);
    EXPECT_TRUE(pattern) << text << ": " << pattern.error();
    return pattern ? *pattern : up::UrlPattern{};
}

// Lists the pattern texts in the order the expected lists use, so one comparison covers all eight
// and a failure prints them together.
std::vector<std::string> pattern_texts(const up::UrlPattern& p) {
    return {p.protocol.pattern, p.username.pattern, p.password.pattern, p.hostname.pattern,
            p.port.pattern,     p.pathname.pattern, p.search.pattern,   p.hash.pattern};
}

struct ComponentsCase {
    const char* text;
    std::vector<std::string> components;  // protocol ... hash
};

TEST(UrlPattern, ComponentsOfConstructorStrings) {
    // Port texts depend on the scheme. Under https, 443 is the default and becomes empty, while
    // 0080 loses its zeros and stays as 80; under http the same 80 becomes empty.
    const ComponentsCase cases[] = {
        // Later components than those named match anything; a named host means the default
        // port; user name and password stay wildcards unless named.
        {"https://example.com", {"https", "*", "*", "example.com", "", "*", "*", "*"}},
        {"https://example.com/", {"https", "*", "*", "example.com", "", "/", "*", "*"}},
        {"https://example.com/foo", {"https", "*", "*", "example.com", "", "/foo", "*", "*"}},
        // Skipped components between named ones are empty.
        {"https://example.com?q", {"https", "*", "*", "example.com", "", "/", "q", "*"}},
        {"https://example.com#h", {"https", "*", "*", "example.com", "", "/", "", "h"}},
        {"https://*:*", {"https", "*", "*", "*", "*", "*", "*", "*"}},
        // A password needs an escaped ':'; ":p" alone is a group in the user name.
        {"https://u\\:p@example.com", {"https", "u", "p", "example.com", "", "*", "*", "*"}},
        {"https://u:p@example.com", {"https", "u:p", "*", "example.com", "", "*", "*", "*"}},
        // Canonical forms, as the URL parser gives them.
        {"HTTPS://EXAMPLE.COM:443", {"https", "*", "*", "example.com", "", "*", "*", "*"}},
        {"https://example.com:0080", {"https", "*", "*", "example.com", "80", "*", "*", "*"}},
        {"http://example.com:80/", {"http", "*", "*", "example.com", "", "/", "*", "*"}},
        {"https://b\xC3\xBC"
         "cher.example/",
         {"https", "*", "*", "xn--bcher-kva.example", "", "/", "*", "*"}},
        {"https://example.com/a/./b/../c d",
         {"https", "*", "*", "example.com", "", "/a/c%20d", "*", "*"}},
        {"https://example.com/?a b#c d",
         {"https", "*", "*", "example.com", "", "/", "a%20b", "c%20d"}},
        {"http://[\\:\\:1]:8080/", {"http", "*", "*", "[\\:\\:1]", "8080", "/", "*", "*"}},
        // Groups and wildcards, written back in normal form.
        {"https://*.example.com/:section/*",
         {"https", "*", "*", "*.example.com", "", "/:section/*", "*", "*"}},
        {"https://{:sub.}?example.com/{x}y",
         {"https", "*", "*", "{:sub.}?example.com", "", "/xy", "*", "*"}},
        // Not a special scheme: the path is opaque text.
        {"data\\:text/plain,:v", {"data", "*", "*", "", "", "text/plain,:v", "*", "*"}},
    };
    for (const ComponentsCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pattern_texts(compiled(c.text)), c.components);
    }
}

TEST(UrlPattern, RelativeConstructorStringTakesTheBaseUpToItsFirstComponent) {
    // The path is the first component named, so scheme, host and port 8443 come from the base. The
    // base's user name is not taken over, and its query and fragment, which follow the path,
    // become wildcards.
    const auto pattern = up::compile("/app/*", "https://user@example.com:8443/x/y?q#h");
    ASSERT_TRUE(pattern) << pattern.error();
    EXPECT_EQ(pattern_texts(*pattern), (std::vector<std::string>{"https", "*", "*", "example.com",
                                                                 "8443", "/app/*", "*", "*"}));
    // Without a leading '/', the text replaces what follows the last '/' of the base path: "/x/y"
    // is cut to "/x/" and "z" is added.
    const auto sibling = up::compile("z", "https://example.com/x/y");
    ASSERT_TRUE(sibling) << sibling.error();
    EXPECT_EQ(sibling->pathname.pattern, "/x/z");
    EXPECT_FALSE(up::compile("/app/*"));  // relative without a base
}

struct GroupCase {
    const char* text;  // a pathname pattern, after "https://h"
    const char* path;
    bool matches;
    // One entry for each group in pattern order; nullopt marks an optional group that took no
    // part. Left empty in rows that do not match.
    std::vector<std::optional<std::string>> groups;
};

TEST(UrlPattern, GroupsCaptureWhatTheStandardsRegularExpressionWould) {
    // A named group needs at least one character, so "/.html" is refused, while '*' accepts none,
    // as in "/app/". An optional name takes the '/' before it along: "/items" matches
    // "/items/:id?", but "/items/" does not. In "/v2.x" the braces cover "v2." and the group holds
    // just the 2.
    const GroupCase cases[] = {
        {"/:section/*", "/app/ormelith/x", true, {"app", "ormelith/x"}},
        {"/:section/*", "/app", false, {}},
        {"/:section/*", "/app/", true, {"app", ""}},
        {"/:a/:b", "/x/y", true, {"x", "y"}},
        {"/:a/:b", "/x/y/z", false, {}},
        {"/*/:last", "/a/b/c", true, {"a/b", "c"}},  // '*' takes the most it can
        {"/:a-:b", "/x-y-z", true, {"x", "y-z"}},    // ':name' takes the least it can
        {"/:name.html", "/x.y.html", true, {"x.y"}},
        {"/:name.html", "/a/b.html", false, {}},
        {"/:name.html", "/.html", false, {}},
        {"/items/:id?", "/items", true, {std::nullopt}},
        {"/items/:id?", "/items/7", true, {"7"}},
        {"/items/:id?", "/items/", false, {}},
        {"/{v:major.}?x", "/v2.x", true, {"2"}},
        {"/{v:major.}?x", "/x", true, {std::nullopt}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.path);
        // Scheme and host are fixed, and the path is matched against the pathname alone, without
        // parsing a URL.
        const up::UrlPattern pattern = compiled(std::string("https://h") + c.text);
        std::vector<std::optional<std::string>> groups;
        EXPECT_EQ(up::component_matches(pattern.pathname, c.path, &groups), c.matches);
        // The captures are compared only after a match; what a failed match leaves in the list is
        // not part of the check.
        if (c.matches) {
            EXPECT_EQ(groups, c.groups);
        }
    }
}

// In a host a named group ends at '.', as it ends at '/' in a path. "a.b" is therefore too much
// for :sub, and plain "example.com" lacks the dot and the label in front of it.
TEST(UrlPattern, HostnameGroupsStopAtDots) {
    const up::UrlPattern pattern = compiled("https://:sub.example.com");
    EXPECT_TRUE(up::component_matches(pattern.hostname, "a.example.com"));
    EXPECT_FALSE(up::component_matches(pattern.hostname, "a.b.example.com"));
    EXPECT_FALSE(up::component_matches(pattern.hostname, "example.com"));
}

// A matcher that tries every split would have to place five a's among 2000, more than 10^14 ways,
// before it could tell that no b follows. There is no time limit in the test, so such a matcher
// shows up as a run that does not end.
TEST(UrlPattern, LongValuesAgainstManyWildcardsFinish) {
    const up::UrlPattern pattern = compiled("https://h/*a*a*a*a*a*b");
    const std::string path = "/" + std::string(2000, 'a');
    EXPECT_FALSE(up::component_matches(pattern.pathname, path));
    // The final b makes the same long value match, so a matcher that merely gives up on long input
    // fails here.
    EXPECT_TRUE(up::component_matches(pattern.pathname, path + "b"));
}

TEST(UrlPattern, UnsupportedAndInvalidSyntaxIsRefusedWithAText) {
    struct Case {
        const char* text;
        // A fragment of the message, enough to show that the refusal came for the right reason
        // while the rest of the wording stays free.
        const char* error_part;
    };
    const Case cases[] = {
        {"https://example.com/(\\d+)", "regular expression"},
        {"https://example.com/:id+", "repeat"},
        {"https://example.com/:id*", "repeat"},
        {"https://example.com/{x", "pattern"},
        {"https://example.com/:a/:a", "duplicate"},
        {"https://exa mple.com", "hostname"},
        {"https://example.com:65536", "port"},
        {"https://example.com:-1", "port"},
        {"ht tp://example.com", "protocol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto pattern = up::compile(c.text);
        // Ends the test if the text compiles, because there would be no error to read on the next
        // line.
        ASSERT_FALSE(pattern);
        EXPECT_NE(pattern.error().find(c.error_part), std::string::npos) << pattern.error();
    }
}

TEST(UrlPattern, MatchesComparesEveryComponent) {
    const up::UrlPattern pattern = compiled("https://u@example.com/a?q=1#f");
    // A bad address is recorded as a failure and yields false, so the URL is not dereferenced. An
    // ASSERT cannot be used here, as the lambda returns a value.
    const auto check = [&](const char* address) {
        const auto url = shell::url::parse(address);
        EXPECT_TRUE(url) << address;
        return url && up::matches(pattern, *url);
    };
    EXPECT_TRUE(check("https://u@example.com/a?q=1#f"));
    EXPECT_TRUE(check("https://u:pw@example.com/a?q=1#f"));  // the password is not named
    // Each refused address differs from the first one in a single component: user name, query,
    // fragment and path in turn. A URL without a user name has the empty value there, which is not
    // "u".
    EXPECT_FALSE(check("https://example.com/a?q=1#f"));
    EXPECT_FALSE(check("https://u@example.com/a?q=2#f"));
    EXPECT_FALSE(check("https://u@example.com/a?q=1"));
    EXPECT_FALSE(check("https://u@example.com/b?q=1#f"));
}

}  // namespace
