#include "config/semver.h"

#include <gtest/gtest.h>

namespace {

using config::parse_semver;

TEST(SemVer, ParsesTheFieldsAndPrintsThemBack) {
    struct Case {
        const char* text;
        std::uint64_t major, minor, patch;
        std::vector<std::string> pre, build;
    };
    const Case cases[] = {
        {"1.0.0", 1, 0, 0, {}, {}},
        {"0.12.3", 0, 12, 3, {}, {}},
        {"2.0.0-rc.1", 2, 0, 0, {"rc", "1"}, {}},
        {"1.2.3-alpha+build.7", 1, 2, 3, {"alpha"}, {"build", "7"}},
        {"1.2.3+007", 1, 2, 3, {}, {"007"}},
    };
    for (const auto& c : cases) {
        auto v = parse_semver(c.text);
        ASSERT_TRUE(v) << c.text << ": " << v.error();
        EXPECT_EQ(v->major, c.major) << c.text;
        EXPECT_EQ(v->minor, c.minor) << c.text;
        EXPECT_EQ(v->patch, c.patch) << c.text;
        EXPECT_EQ(v->pre, c.pre) << c.text;
        EXPECT_EQ(v->build, c.build) << c.text;
        EXPECT_EQ(config::to_string(*v), c.text);
    }
}

TEST(SemVer, RefusesMalformedText) {
    for (const char* text :
         {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.x", "1.0.0-", "1.0.0-01", "1.0.0+",
          "1.0.0-a..b", "1.0.0 ", "-1.0.0", "99999999999999999999.0.0"}) {
        EXPECT_FALSE(parse_semver(text)) << '"' << text << '"';
    }
}

TEST(SemVer, OrdersByPrecedence) {
    // Ascending, as the semver document's own example lists them.
    const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                               "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                               "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                               "1.1.0",       "2.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LT(*parse_semver(ascending[i]), *parse_semver(ascending[i + 1]))
            << ascending[i] << " < " << ascending[i + 1];
    }
    EXPECT_EQ(*parse_semver("1.0.0"), (config::SemVer{1, 0, 0, {}, {}}));
    EXPECT_NE(*parse_semver("1.0.0"), *parse_semver("1.0.0+b"));
}

}  // namespace
