// Window label globs: fnmatch(3) without flags, the whole label, case-sensitive.
#include <gtest/gtest.h>

#include "acl/permission_table.h"

namespace {

using shell::acl::glob_matches;
using shell::acl::LabelGlob;

// One label with the expected answer of the three window globs, in the order main, battle,
// private.
struct GlobCase {
    const char* label;
    bool main;
    bool battle;
    bool private_window;
};

TEST(LabelGlob, WindowGlobsOfThePermissionTable) {
    const LabelGlob main{"main"};
    const LabelGlob battle{"tolvo-battle-*"};
    const LabelGlob private_window{"private-*"};
    const GlobCase cases[] = {
        {"main", true, false, false},
        {"tolvo-battle-x", false, true, false},
        {"tolvo-battle-", false, true, false},     // '*' also matches nothing
        {"tolvo-battle-a/b", false, true, false},  // without FNM_PATHNAME '*' crosses '/'
        {"private-y", false, false, true},
        {"private-", false, false, true},
        {"tolvo-game", false, false, false},  // the default label of extra windows
        {"Main", false, false, false},
        {"xmain", false, false, false},
        {"main ", false, false, false},
        {"", false, false, false},
    };
    // Every label is tried against all three globs, so a row also shows which window kinds it must
    // not fall under.
    for (const GlobCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(glob_matches(main, c.label), c.main);
        EXPECT_EQ(glob_matches(battle, c.label), c.battle);
        EXPECT_EQ(glob_matches(private_window, c.label), c.private_window);
    }
}

TEST(LabelGlob, QuestionMarkAndBracketClasses) {
    // '?' stands for exactly one character, so "wn" is too short.
    EXPECT_TRUE(glob_matches({"w?n"}, "win"));
    EXPECT_FALSE(glob_matches({"w?n"}, "wn"));
    EXPECT_TRUE(glob_matches({"w[0-9]"}, "w7"));
    EXPECT_FALSE(glob_matches({"w[0-9]"}, "wx"));
    // A bracket class takes one character and the whole label must be used up, so the second 7 is
    // left over.
    EXPECT_FALSE(glob_matches({"w[0-9]"}, "w77"));
}

TEST(LabelGlob, EmbeddedNulNeverMatches) {
    using namespace std::string_view_literals;
    // fnmatch reads C strings and would see just "main" here, which matches. The sv suffix keeps
    // the full length of six, so the NUL and the x reach the matcher.
    EXPECT_FALSE(glob_matches({"main"}, "main\0x"sv));
    EXPECT_FALSE(glob_matches({"main*"}, "main\0x"sv));
}

}  // namespace
